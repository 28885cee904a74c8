/*
 * Turns a command line into per-level matches, or into the exit text for help, version or a usage
 * error, by walking a finalized command definition. parse sets up one State for the whole run, and
 * parse_level recurses once per chosen subcommand, using a Level to read options, short clusters
 * and positionals from the shared word cursor. Once a level's words run out, its finish step fills
 * in environment values and defaults and then checks for a missing subcommand, conflicts and
 * required arguments. Global arguments are then merged across every level, and the get_ accessors
 * read typed values back out of a LevelMatches.
 */
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <support/args/help.hpp>
#include <support/args/parse.hpp>
#include <support/args/style.hpp>
#include <support/args/suggest.hpp>
#include <support/fs.hpp>
#include <support/platform/env.hpp>
#include <support/unicode.hpp>

namespace support::args {

namespace {

using style::Painter;
using style::Role;

// Repeated count options stop increasing at this cap, so the occurrence count always fits the
// std::uint8_t that get_count returns.
constexpr std::uint8_t k_max_occurrences = 255;

// A usage error before it is laid out.
struct UsageError {
    std::string message{};               // styled
    std::vector<std::string> context{};  // lines after the message
    std::vector<std::string> tips{};     // styled
    std::optional<std::string> usage{};  // styled; the command's usage line when absent
};

// A lone "-" has size 1, so it is not treated as an option and can be taken as a value or a
// positional.
bool looks_like_option(std::string_view word) { return word.size() > 1 && word.front() == '-'; }

// A decimal number in 0..=4294967295 with an optional sign, or the reason it is not.
std::expected<std::uint32_t, std::string> parse_u32(std::string_view word) {
    if (word.empty()) {
        return std::unexpected("cannot parse integer from empty string");
    }
    // A single leading sign is stripped before the digit check. "+42" parses to 42, while "-"
    // alone or "--5" leaves no clean digits and reports an invalid digit.
    bool negative = word.front() == '-';
    std::string_view digits = (word.front() == '+' || negative) ? word.substr(1) : word;
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::unexpected("invalid digit found in string");
    }
    std::int64_t magnitude = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        // Only "-9223372036854775808" fits as a negative beyond the positive range; it is out of 0.. anyway.
        return std::unexpected(negative ? "number too small to fit in target type"
                                        : "number too large to fit in target type");
    }
    // Negatives are rejected only after parsing, so "-3" gives "-3 is not in 0..=4294967295"
    // instead of a digit error, and "-0" is accepted as 0.
    std::int64_t value = negative ? -magnitude : magnitude;
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(std::to_string(value) + " is not in 0..=4294967295");
    }
    return static_cast<std::uint32_t>(value);
}

// Hidden arguments are left out, so an unknown long option is never matched against one and a tip
// never points at one.
std::vector<std::string> visible_long_names(const Command& command) {
    std::vector<std::string> names;
    for (const Arg& arg : command.args) {
        if (!arg.hidden && !arg.long_name.empty()) {
            names.push_back("--" + arg.long_name);
        }
    }
    return names;
}

std::vector<std::string> subcommand_names(const Command& command) {
    std::vector<std::string> names;
    for (const Command& sub : command.subcommands) {
        names.push_back(sub.name);
    }
    return names;
}

// Names are separated by ", ", with nothing before the first one. An empty list gives an empty
// string.
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += text.empty() ? name : ", " + name;
    }
    return text;
}

// Shared by all levels of one parse. The word cursor, the occurrence counter and the command path
// carry over from a parent level into its subcommand and back.
struct State {
    const EnvLookup& env;
    const Styles& styles;
    std::string bin_name;
    // The arguments after the program name. pos indexes into this span and only ever moves
    // forward.
    std::span<const std::string> words;
    std::size_t pos = 0;
    // Increases once for every new entry recorded at any level. It gives the command-line or
    // environment order that check_conflicts sorts by.
    std::size_t order = 0;
    Matches matches{};
    // Root first, then each subcommand currently being read. Usage lines and help are rendered
    // from it, so it must match the level that is failing.
    CommandPath path{};

    Painter err_painter() const { return Painter{styles.color_err}; }

    RenderOptions render_options(bool color) const {
        return RenderOptions{.bin_name = bin_name, .color = color, .width = styles.width, .env = &env};
    }

    std::string quoted_invalid(std::string_view text) const {
        return "'" + err_painter().paint(text, Role::invalid) + "'";
    }
    std::string quoted_literal(std::string_view text) const {
        return "'" + err_painter().paint(text, Role::literal) + "'";
    }
    std::string quoted_valid(std::string_view text) const {
        return "'" + err_painter().paint(text, Role::valid) + "'";
    }

    // Lays out the message, its context lines, a blank line and the tips when there are any, then
    // the usage line and the help hint. The result is status 2 with everything on the error
    // stream.
    ParseExit fail(UsageError error) const {
        Painter painter = err_painter();
        std::string text = painter.paint("error:", Role::error) + " " + error.message + "\n";
        for (const std::string& line : error.context) {
            text += line + "\n";
        }
        if (!error.tips.empty()) {
            text += "\n";
            for (const std::string& tip : error.tips) {
                text += "  " + painter.paint("tip:", Role::valid) + " " + tip + "\n";
            }
        }
        // Errors without their own usage line use the usage of the command path as it stands now.
        std::string usage = error.usage ? *error.usage : render_usage(path, render_options(styles.color_err));
        text += "\n" + painter.paint("Usage:", Role::header) + " " + usage +
                "\n\nFor more information, try " + quoted_literal("--help") + ".\n";
        return ParseExit{.status = 2, .out = "", .err = std::move(text)};
    }

    // Help is written to standard output with status 0, coloured according to the output setting,
    // not the error setting.
    ParseExit help_exit(const CommandPath& target, HelpForm form) const {
        return ParseExit{
            .status = 0, .out = render_help(target, form, render_options(styles.color_out)), .err = ""};
    }
};

using Outcome = std::optional<ParseExit>;

std::vector<std::string> possible_names(const Arg& arg) {
    std::vector<std::string> names;
    for (const PossibleValue& pv : arg.possible_values) {
        names.push_back(pv.name);
    }
    return names;
}

// For an argument with possible values, the list is added as a context line so the user sees what
// could have been given.
UsageError value_required(const State& state, const Arg& arg) {
    UsageError error{.message = "a value is required for " + state.quoted_literal(display_name(arg)) +
                                " but none was supplied"};
    if (!arg.possible_values.empty()) {
        error.context.push_back("  [possible values: " + joined(possible_names(arg)) + "]");
    }
    return error;
}

// Validates one raw word for arg and returns the text to store. Only the u32 kind rewrites the
// word, which it normalizes to plain decimal.
std::expected<std::string, UsageError> check_value(const State& state, const Arg& arg, std::string word) {
    auto invalid_prefix = [&] {
        return "invalid value " + state.quoted_invalid(unicode::lossy(word)) + " for " +
               state.quoted_literal(display_name(arg));
    };
    switch (arg.kind) {
        case ValueKind::text:
            if (!unicode::is_valid_utf8(word)) {
                return std::unexpected(
                    UsageError{.message = "invalid UTF-8 was detected in one or more arguments"});
            }
            return word;
        case ValueKind::path:
            if (word.empty()) {
                return std::unexpected(value_required(state, arg));
            }
            return word;
        // A valid number is stored in canonical form: "+007" is stored as "7", so to_u32 later
        // reads plain digits.
        case ValueKind::u32: {
            auto number = parse_u32(word);
            if (!number) {
                return std::unexpected(UsageError{.message = invalid_prefix() + ": " + number.error()});
            }
            return std::to_string(*number);
        }
        // An empty word counts as a missing value rather than an invalid one. Any other word must
        // equal one of the possible value names exactly.
        case ValueKind::choice: {
            if (word.empty()) {
                return std::unexpected(value_required(state, arg));
            }
            std::vector<std::string> names = possible_names(arg);
            if (std::ranges::find(names, word) != names.end()) {
                return word;
            }
            UsageError error{.message = invalid_prefix(),
                             .context = {"  [possible values: " + joined(names) + "]"}};
            // The tip is added only when closest returns a name. The possible-values context is
            // shown either way.
            if (auto similar = closest(word, names)) {
                error.tips.push_back("a similar value exists: " + state.quoted_valid(*similar));
            }
            return std::unexpected(std::move(error));
        }
        // Value-less kinds pass the word through unchanged, since record only calls this when a
        // word was supplied.
        case ValueKind::flag:
        case ValueKind::count:
        case ValueKind::help:
        case ValueKind::version:
            break;
    }
    return word;
}

// Linear search by id that returns the first argument matching it, or null when none does.
const Arg* arg_by_id(const Command& command, std::string_view id) {
    for (const Arg& arg : command.args) {
        if (arg.id == id) {
            return &arg;
        }
    }
    return nullptr;
}

// One level of the command path being read.
struct Level {
    State& state;
    const Command& command;
    std::size_t index;  // into state.matches.levels
    std::vector<const Arg*> positionals{};
    std::size_t next_positional = 0;
    bool positional_seen = false;

    // Levels are reached by index and not by reference because subcommand levels push onto
    // state.matches.levels, and a push can reallocate that vector.
    LevelMatches& matches() { return state.matches.levels[index]; }

    // A takes_all positional never advances next_positional, so once one is reached this stays
    // true for every later word.
    bool accepts_positional() const { return next_positional < positionals.size(); }

    // Store one occurrence of `arg` met on the command line (or in the environment).
    Outcome record(const Arg& arg, std::optional<std::string> word, ValueSource source) {
        std::optional<std::string> value;
        if (word) {
            auto checked = check_value(state, arg, std::move(*word));
            if (!checked) {
                return state.fail(std::move(checked).error());
            }
            value = std::move(*checked);
        }
        // A repeat is allowed only for count kinds, which bump the tally up to the cap, and for
        // takes_all arguments given a value, which append it. Any other repeat, including a flag
        // given twice, is an error.
        if (ArgValue* existing = matches().find(arg.id)) {
            if (arg.kind == ValueKind::count) {
                if (existing->occurrences < k_max_occurrences) {
                    ++existing->occurrences;
                }
                return std::nullopt;
            }
            if (arg.takes_all && value) {
                existing->values.push_back(std::move(*value));
                return std::nullopt;
            }
            return state.fail(UsageError{.message = "the argument " +
                                                    state.quoted_literal(display_name(arg)) +
                                                    " cannot be used multiple times"});
        }
        // A value-taking entry starts with its one value and occurrences 0. A value-less entry
        // starts at occurrences 1. The order comes from the shared counter, so the first entry
        // recorded is 1.
        ArgValue entry{.source = source, .values = {}, .occurrences = 0, .order = ++state.order};
        if (value) {
            entry.values.push_back(std::move(*value));
        } else {
            entry.occurrences = 1;
        }
        matches().args.emplace_back(arg.id, std::move(entry));
        return std::nullopt;
    }

    // The value of an option: inline, or the next word unless that is an option itself.
    std::optional<std::string> take_value(std::optional<std::string> inline_value) {
        if (inline_value) {
            return inline_value;
        }
        // The next word is used only if one remains and does not look like an option. "--out -"
        // therefore takes "-", but "--out -v" leaves the value missing.
        if (state.pos < state.words.size() && !looks_like_option(state.words[state.pos])) {
            return state.words[state.pos++];
        }
        return std::nullopt;
    }

    Outcome apply_option(const Arg& arg, std::optional<std::string> inline_value, HelpForm form) {
        // Help and version take no value either: "--help=x" is refused before it could print.
        if (!takes_value(arg) && inline_value) {
            return state.fail(UsageError{.message = "unexpected value " +
                                                    state.quoted_invalid(unicode::lossy(*inline_value)) +
                                                    " for " + state.quoted_literal(display_name(arg)) +
                                                    " found; no more were expected"});
        }
        // The form comes from the caller: "--help" gives the long help and a short cluster such as
        // "-h" gives the short help, both for the path read so far.
        if (arg.kind == ValueKind::help) {
            return state.help_exit(state.path, form);
        }
        // The version line uses the root's own name, not the program name taken from the first
        // argument.
        if (arg.kind == ValueKind::version) {
            const Command& root = *state.path.front();
            return ParseExit{.status = 0, .out = root.name + " " + root.version + "\n", .err = ""};
        }
        if (!takes_value(arg)) {
            return record(arg, std::nullopt, ValueSource::command_line);
        }
        // An inline value, even an empty one, wins over the next word. An empty inline value then
        // meets check_value's empty-word rules.
        std::optional<std::string> value = take_value(std::move(inline_value));
        if (!value) {
            return state.fail(value_required(state, arg));
        }
        return record(arg, std::move(value), ValueSource::command_line);
    }

    // Builds the error for an unknown word. shown is what the message quotes, and word is the
    // whole original word, which the "--" escape tip reuses.
    UsageError unknown_argument(std::string_view shown, std::string_view word,
                                const std::vector<std::string>& candidates) {
        UsageError error{.message =
                             "unexpected argument " + state.quoted_invalid(unicode::lossy(shown)) + " found"};
        // Compared without the leading dashes, which every candidate shares.
        std::vector<std::string> bare;
        for (const std::string& candidate : candidates) {
            bare.push_back(candidate.substr(2));
        }
        // Only long options get a spelling suggestion. Short clusters pass no candidates, and a
        // "-x" shown word is not compared at all.
        if (auto similar = shown.starts_with("--") ? closest(shown.substr(2), bare) : std::nullopt) {
            error.tips.push_back("a similar argument exists: " + state.quoted_valid("--" + *similar));
        } else if (accepts_positional()) {
            std::string escaped = "-- " + unicode::lossy(word);
            error.tips.push_back("to pass " + state.quoted_invalid(unicode::lossy(word)) +
                                 " as a value, use " + state.quoted_valid(escaped));
        }
        return error;
    }

    Outcome long_option(const std::string& word) {
        std::string_view body = std::string_view(word).substr(2);
        // The split is at the first '=' only: "--set=a=b" gives the name "set" and the inline
        // value "a=b", while "--name=" gives an empty inline value.
        std::size_t equals = body.find('=');
        std::string name(body.substr(0, equals));
        std::optional<std::string> inline_value;
        if (equals != std::string_view::npos) {
            inline_value = std::string(body.substr(equals + 1));
        }
        // Positional arguments are skipped even if they have a long name, so they can only be
        // filled by position.
        for (const Arg& arg : command.args) {
            if (!arg.index && !arg.long_name.empty() && arg.long_name == name) {
                return apply_option(arg, std::move(inline_value), HelpForm::long_form);
            }
        }
        return state.fail(unknown_argument("--" + name, word, visible_long_names(command)));
    }

    // Reads "-abc" one letter at a time. A letter for an option that takes a value ends the
    // cluster, because the rest of the word belongs to that option.
    Outcome short_cluster(const std::string& word) {
        for (std::size_t i = 1; i < word.size(); ++i) {
            char c = word[i];
            const Arg* found = nullptr;
            for (const Arg& arg : command.args) {
                if (!arg.index && arg.short_name == c) {
                    found = &arg;
                    break;
                }
            }
            if (found == nullptr) {
                return state.fail(unknown_argument(std::string("-") + c, word, {}));
            }
            // For "-ofile" the rest is "file" and becomes the value. For "-o=file" the '=' is
            // dropped. For "-o" alone the rest is empty, so take_value looks at the next word.
            std::string rest = word.substr(i + 1);
            if (takes_value(*found)) {
                if (!rest.empty() && rest.front() == '=') {
                    rest.erase(0, 1);
                    return apply_option(*found, std::move(rest), HelpForm::short_form);
                }
                return apply_option(*found, rest.empty() ? std::nullopt : std::optional<std::string>(rest),
                                    HelpForm::short_form);
            }
            // A value-less letter followed by '=' passes the text after it as an inline value,
            // which apply_option refuses as unexpected.
            if (!rest.empty() && rest.front() == '=') {
                return apply_option(*found, rest.substr(1), HelpForm::short_form);
            }
            // Help and version return an exit here and stop the cluster. Plain flags return
            // nothing, and the loop goes on to the next letter, so "-vv" counts twice.
            if (Outcome outcome = apply_option(*found, std::nullopt, HelpForm::short_form)) {
                return outcome;
            }
        }
        return std::nullopt;
    }

    Outcome positional(const std::string& word) {
        if (!accepts_positional()) {
            return state.fail(unknown_argument(word, word, {}));
        }
        const Arg& arg = *positionals[next_positional];
        positional_seen = true;
        // Non-takes_all positionals move to the next slot. A second word for the same slot would
        // otherwise fail as a repeat in record.
        if (!arg.takes_all) {
            ++next_positional;
        }
        return record(arg, word, ValueSource::command_line);
    }

    Outcome unrecognized_subcommand(const std::string& word) {
        UsageError error{.message = "unrecognized subcommand " + state.quoted_invalid(unicode::lossy(word))};
        if (auto similar = closest(word, subcommand_names(command))) {
            error.tips.push_back("a similar subcommand exists: " + state.quoted_valid(*similar));
        }
        return state.fail(std::move(error));
    }

    // Steps at the end of a level: environment, defaults, checks.
    Outcome finish(bool has_subcommand) {
        // Environment values are looked up only for value-taking arguments that have an env name
        // and were not already given. They go through record and check_value, so a bad value fails
        // just like one typed on the command line.
        for (const Arg& arg : command.args) {
            if (!arg.env || !takes_value(arg) || matches().find(arg.id) != nullptr) {
                continue;
            }
            if (std::optional<std::string> value = state.env(*arg.env)) {
                if (Outcome outcome = record(arg, std::move(value), ValueSource::environment)) {
                    return outcome;
                }
            }
        }
        // This is computed before defaults are inserted, so only command-line and environment
        // entries decide whether anything was given.
        bool given = std::ranges::any_of(matches().args, [](const auto& entry) {
            return entry.second.source != ValueSource::default_value;
        });
        // Flags and counts get an empty entry, so get_flag and get_count find them and report
        // false or 0. Value arguments get an entry only when they have a default.
        for (const Arg& arg : command.args) {
            if (matches().find(arg.id) != nullptr || arg.kind == ValueKind::help ||
                arg.kind == ValueKind::version) {
                continue;
            }
            if (arg.kind == ValueKind::flag || arg.kind == ValueKind::count) {
                matches().args.emplace_back(arg.id, ArgValue{});
            } else if (arg.default_value) {
                matches().args.emplace_back(arg.id, ArgValue{.values = {*arg.default_value}});
            }
        }
        if (!has_subcommand && command.subcommand_required && !command.subcommands.empty()) {
            // With help_when_no_args and nothing given, the short help itself is the error: it
            // goes to stderr with status 2 instead of a one-line message.
            if (command.help_when_no_args && !given) {
                return ParseExit{.status = 2,
                                 .out = "",
                                 .err = render_help(state.path, HelpForm::short_form,
                                                    state.render_options(state.styles.color_err))};
            }
            // The message names the program name followed by each subcommand name, skipping the
            // root's own name in the path.
            std::string path_text = state.bin_name;
            for (std::size_t i = 1; i < state.path.size(); ++i) {
                path_text += " " + state.path[i]->name;
            }
            return state.fail(UsageError{
                .message =
                    state.quoted_invalid(path_text) + " requires a subcommand but one was not provided",
                .context = {"  [subcommands: " + joined(subcommand_names(command)) + "]"}});
        }
        if (Outcome outcome = check_conflicts()) {
            return outcome;
        }
        return check_required();
    }

    // Detects any two present, non-default entries where either argument lists the other in
    // conflicts_with.
    Outcome check_conflicts() {
        std::vector<std::pair<const Arg*, std::size_t>> present;
        for (const auto& [id, value] : matches().args) {
            if (value.source != ValueSource::default_value) {
                if (const Arg* arg = arg_by_id(command, id)) {
                    present.emplace_back(arg, value.order);
                }
            }
        }
        // Sorting by recording order makes the message name the earlier argument first. If --a
        // (order 1) conflicts with --b (order 2), the message reads "the argument '--a' cannot be
        // used with '--b'".
        std::ranges::sort(present, {}, &std::pair<const Arg*, std::size_t>::second);
        for (const auto& [arg, order] : present) {
            for (const auto& [other, other_order] : present) {
                bool conflict =
                    std::ranges::find(arg->conflicts_with, other->id) != arg->conflicts_with.end() ||
                    std::ranges::find(other->conflicts_with, arg->id) != other->conflicts_with.end();
                if (arg != other && conflict) {
                    return state.fail(UsageError{
                        .message = "the argument " + state.quoted_literal(display_name(*arg)) +
                                   " cannot be used with " + state.quoted_literal(display_name(*other))});
                }
            }
        }
        return std::nullopt;
    }

    // Runs after defaults are inserted, so a required argument that has a default is always
    // satisfied.
    Outcome check_required() {
        UsageError error{.message = "the following required arguments were not provided:"};
        Painter painter = state.err_painter();
        auto missing = [&](const Arg& arg) { return arg.required && matches().find(arg.id) == nullptr; };
        // Missing options are listed in definition order, followed by missing positionals in index
        // order.
        for (const Arg& arg : command.args) {
            if (!arg.index && missing(arg)) {
                error.context.push_back("  " + painter.paint(display_name(arg), Role::valid));
            }
        }
        for (const Arg* arg : positionals) {
            if (missing(*arg)) {
                error.context.push_back("  " + painter.paint(display_name(*arg), Role::valid));
            }
        }
        if (error.context.empty()) {
            return std::nullopt;
        }
        // This error replaces the usual usage line with one that shows only the required
        // arguments.
        error.usage = render_required_usage(state.path, state.render_options(state.styles.color_err));
        return state.fail(std::move(error));
    }
};

// Handles "help" used as a subcommand. The remaining words are read as a chain of subcommand names
// under the help command's parent, so "ov help auth use" prints the long help of "auth use".
Outcome parse_help_subcommand(State& state) {
    // The help command itself is dropped from the path, so with no further words the parent's help
    // is shown.
    CommandPath target(state.path.begin(), state.path.end() - 1);
    while (state.pos < state.words.size()) {
        const std::string& word = state.words[state.pos++];
        const Command* sub = find_subcommand(*target.back(), word);
        if (sub == nullptr) {
            // The path is reset to the level that was searched, so the usage line in the error
            // belongs to the command that lacks the name.
            state.path = target;
            UsageError error{.message =
                                 "unrecognized subcommand " + state.quoted_invalid(unicode::lossy(word))};
            if (auto similar = closest(word, subcommand_names(*target.back()))) {
                error.tips.push_back("a similar subcommand exists: " + state.quoted_valid(*similar));
            }
            return state.fail(std::move(error));
        }
        target.push_back(sub);
    }
    return state.help_exit(target, HelpForm::long_form);
}

// Reads words for one command until they run out or a subcommand is chosen, recurses into that
// subcommand, and then finishes this level. Child levels therefore finish before their parents.
Outcome parse_level(State& state, const Command& command) {
    state.path.push_back(&command);
    if (command.kind == CommandKind::help) {
        return parse_help_subcommand(state);
    }
    // The help kind returned above before this push, so a help command adds no level to the
    // matches.
    state.matches.levels.push_back(LevelMatches{.name = command.name, .args = {}});
    Level level{
        .state = state, .command = command, .index = state.matches.levels.size() - 1, .positionals = {}};
    for (const Arg& arg : command.args) {
        if (arg.index) {
            level.positionals.push_back(&arg);
        }
    }
    // Positionals are filled in index order. The stable sort keeps definition order for equal
    // indexes.
    std::ranges::stable_sort(level.positionals, {}, [](const Arg* arg) { return *arg->index; });

    bool only_positionals = false;
    const Command* chosen = nullptr;
    // Stops as soon as a subcommand is chosen, leaving the cursor on the word after its name for
    // the recursive call.
    while (state.pos < state.words.size() && chosen == nullptr) {
        const std::string& word = state.words[state.pos++];
        Outcome outcome;
        if (!only_positionals && word == "--") {
            only_positionals = true;
            continue;
        }
        if (!only_positionals && word.starts_with("--")) {
            outcome = level.long_option(word);
        } else if (!only_positionals && looks_like_option(word)) {
            outcome = level.short_cluster(word);
        } else if (!command.subcommands.empty() && !level.positional_seen && !only_positionals) {
            chosen = find_subcommand(command, word);
            // An unknown name is an error only when there are no positionals to take it; otherwise
            // it becomes the first positional.
            if (chosen == nullptr && level.positionals.empty()) {
                outcome = level.unrecognized_subcommand(word);
            } else if (chosen == nullptr) {
                outcome = level.positional(word);
            }
        } else {
            outcome = level.positional(word);
        }
        if (outcome) {
            return outcome;
        }
    }
    if (chosen != nullptr) {
        if (Outcome outcome = parse_level(state, *chosen)) {
            return outcome;
        }
        // Drops the child from the path after it succeeds, so this level's errors and usage line
        // refer to this command.
        state.path.pop_back();
    }
    return level.finish(chosen != nullptr);
}

// Merge the global arguments over the chosen path and write the result back to every level.
void merge_globals(const Command& root, Matches& matches) {
    for (const Arg& arg : root.args) {
        if (!arg.global) {
            continue;
        }
        // For each global argument, the entry whose source compares highest wins. On a tie the
        // deeper level wins, since levels run from the root down.
        const ArgValue* kept = nullptr;
        for (const LevelMatches& level : matches.levels) {
            const ArgValue* value = level.find(arg.id);
            if (value != nullptr && (kept == nullptr || value->source >= kept->source)) {
                kept = value;
            }
        }
        if (kept == nullptr) {
            continue;
        }
        // The winning entry is copied to every level, including levels that never saw the
        // argument, so any level can read it.
        ArgValue merged = *kept;
        for (LevelMatches& level : matches.levels) {
            if (ArgValue* value = level.find(arg.id)) {
                *value = merged;
            } else {
                level.args.emplace_back(arg.id, merged);
            }
        }
    }
}

// Takes the part after the last '/' or '\\' of the first argument, so "/usr/local/bin/ov" gives
// "ov". An empty argument list or a trailing separator falls back to "ov".
std::string program_name(std::span<const std::string> args) {
    if (args.empty()) {
        return "ov";
    }
    std::string_view path = args.front();
    std::size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.empty() ? std::string("ov") : unicode::lossy(name);
}

// Entries that exist but have no values, such as flags or value arguments left without a default,
// are treated as absent by the text, path, number and list getters.
const ArgValue* value_of(const LevelMatches& level, std::string_view id) {
    const ArgValue* value = level.find(id);
    return value != nullptr && !value->values.empty() ? value : nullptr;
}

Error missing_entry(std::string_view id) {
    return make_error("the following required argument was not provided: " + std::string(id));
}

// Reads digits that check_value has already normalized and range-checked for the u32 kind.
std::uint32_t to_u32(const std::string& text) {
    std::uint32_t number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

}  // namespace

// Linear search that returns the first entry with the given id. Ids are unique per level because
// record rejects most repeats and finish skips ids that already have an entry.
const ArgValue* LevelMatches::find(std::string_view id) const {
    for (const auto& [name, value] : args) {
        if (name == id) {
            return &value;
        }
    }
    return nullptr;
}

// The const_cast is sound because this overload is only reached through a non-const LevelMatches.
ArgValue* LevelMatches::find(std::string_view id) {
    return const_cast<ArgValue*>(static_cast<const LevelMatches&>(*this).find(id));
}

// The checks run in a fixed order, and the first one that decides wins. NO_COLOR disables colour,
// then CLICOLOR_FORCE enables it, then CLICOLOR=0 disables it, then a non-terminal disables it.
bool use_color(bool is_terminal, const EnvLookup& env) {
    auto set_non_empty = [&](std::string_view name) {
        std::optional<std::string> value = env(name);
        return value && !value->empty();
    };
    if (set_non_empty("NO_COLOR")) {
        return false;
    }
    std::optional<std::string> force = env("CLICOLOR_FORCE");
    // An empty CLICOLOR_FORCE or a value of "0" does not force colour. Any other value does, even
    // when output is not a terminal.
    if (force && !force->empty() && *force != "0") {
        return true;
    }
    std::optional<std::string> clicolor = env("CLICOLOR");
    if (clicolor && *clicolor == "0") {
        return false;
    }
    if (!is_terminal) {
        return false;
    }
    std::optional<std::string> term = env("TERM");
    bool term_colors = term && *term != "dumb";
    // On a terminal, colour is on when TERM is set to anything but "dumb". It is also on, even
    // when TERM=dumb or TERM is unset, if CLICOLOR or CI is set.
    return term_colors || clicolor.has_value() || env("CI").has_value();
}

std::variant<Matches, ParseExit> parse(const Command& root, std::span<const std::string> args,
                                       const EnvLookup& env, const Styles& styles) {
    // An unfinalized definition is finalized into this local copy. The command pointers in the
    // path point into it, so it must outlive the parse.
    Command finalized_copy;
    const Command* definition = &root;
    if (!root.finalized) {
        finalized_copy = finalize(root);
        definition = &finalized_copy;
    }
    // The first argument only supplies the program name. Parsing starts at the word after it.
    State state{.env = env,
                .styles = styles,
                .bin_name = program_name(args),
                .words = args.empty() ? args : args.subspan(1)};
    if (Outcome outcome = parse_level(state, *definition)) {
        return std::move(*outcome);
    }
    // Globals are merged only after a full successful parse, so an early exit returns just the
    // help, version or error text.
    merge_globals(*definition, state.matches);
    return std::move(state.matches);
}

// Reports whether the flag occurred at all. An id with no entry is an error, which finish prevents
// for flags of the levels it processed.
Result<bool> get_flag(const LevelMatches& level, std::string_view id) {
    const ArgValue* value = level.find(id);
    if (value == nullptr) {
        return std::unexpected(missing_entry(id));
    }
    return value->occurrences > 0;
}

// Returns the saturated occurrence count, between 0 and 255.
Result<std::uint8_t> get_count(const LevelMatches& level, std::string_view id) {
    const ArgValue* value = level.find(id);
    if (value == nullptr) {
        return std::unexpected(missing_entry(id));
    }
    return value->occurrences;
}

// Returns the first stored value. For a takes_all argument, that is the earliest value recorded.
Result<std::string> get_text(const LevelMatches& level, std::string_view id) {
    if (const ArgValue* value = value_of(level, id)) {
        return value->values.front();
    }
    return std::unexpected(missing_entry(id));
}

std::optional<std::string> get_optional_text(const LevelMatches& level, std::string_view id) {
    if (const ArgValue* value = value_of(level, id)) {
        return value->values.front();
    }
    return std::nullopt;
}

// The stored text is converted with support::fs::path_from_utf8. An empty path never reaches here
// from the command line, because check_value rejects empty path words.
Result<std::filesystem::path> get_path(const LevelMatches& level, std::string_view id) {
    if (const ArgValue* value = value_of(level, id)) {
        return support::fs::path_from_utf8(value->values.front());
    }
    return std::unexpected(missing_entry(id));
}

std::optional<std::filesystem::path> get_optional_path(const LevelMatches& level, std::string_view id) {
    if (const ArgValue* value = value_of(level, id)) {
        return support::fs::path_from_utf8(value->values.front());
    }
    return std::nullopt;
}

// Returns the first stored value read by to_u32. An entry without values is reported as missing.
Result<std::uint32_t> get_u32(const LevelMatches& level, std::string_view id) {
    if (const ArgValue* value = value_of(level, id)) {
        return to_u32(value->values.front());
    }
    return std::unexpected(missing_entry(id));
}

std::optional<std::uint32_t> get_optional_u32(const LevelMatches& level, std::string_view id) {
    if (const ArgValue* value = value_of(level, id)) {
        return to_u32(value->values.front());
    }
    return std::nullopt;
}

// Returns every stored value in recording order, or an empty list when the argument has no values.
std::vector<std::string> get_list(const LevelMatches& level, std::string_view id) {
    if (const ArgValue* value = value_of(level, id)) {
        return value->values;
    }
    return {};
}

// Produces a bare usage error with status 2 and a single "error:" line on stderr. Unlike
// State::fail, it adds no usage line or help hint.
ParseExit usage_exit(std::string_view message, const Styles& styles) {
    Painter painter{styles.color_err};
    return ParseExit{.status = 2,
                     .out = "",
                     .err = painter.paint("error:", Role::error) + " " + std::string(message) + "\n"};
}

}  // namespace support::args
