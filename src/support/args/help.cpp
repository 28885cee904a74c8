/*
 * Renders usage lines and help pages for the last command of a command path. render_help writes
 * the about text and the usage line, then "Commands", "Arguments" and "Options" sections. Each
 * section is a list of Entry values laid out by render_entries. Every option column is kept in two
 * forms: plain for measuring width, and painted with the color roles for output. The long form
 * only changes the layout when some visible argument has possible values with their own help. It
 * then adds blank lines between entries and a "Possible values" block.
 */
#include <algorithm>
#include <support/args/help.hpp>
#include <support/args/style.hpp>
#include <support/text.hpp>
#include <support/unicode.hpp>

namespace support::args {

namespace {

using style::Painter;
using style::Role;

// The column where help text starts when it is moved below its option column.
constexpr std::size_t k_next_line_indent = 10;

bool visible(const Arg& arg) { return !arg.hidden; }

bool pv_has_help(const Arg& arg) {
    return std::ranges::any_of(arg.possible_values, [](const PossibleValue& pv) { return !pv.help.empty(); });
}

// The first word is always options.bin_name, not the root command's name. The remaining path
// entries follow, separated by single spaces.
std::string command_path_text(const CommandPath& path, const RenderOptions& options, const Painter& painter) {
    std::string text = painter.paint(options.bin_name, Role::literal);
    for (std::size_t i = 1; i < path.size(); ++i) {
        text += ' ';
        text += painter.paint(path[i]->name, Role::literal);
    }
    return text;
}

// "--sprint <SPRINT>" with the names styled and the placeholder plain.
std::string painted_display(const Arg& arg, const Painter& painter) {
    // Positionals come back unstyled. For options, the flag is the long name when there is one,
    // otherwise the short name. The flag is cut from the front of display_name(), e.g. "--sprint
    // <SPRINT>" gives "--sprint" styled followed by " <SPRINT>".
    if (arg.index) {
        return display_name(arg);
    }
    std::string flag = arg.long_name.empty() ? std::string("-") + *arg.short_name : "--" + arg.long_name;
    std::string rest = display_name(arg).substr(flag.size());
    return painter.paint(flag, Role::literal) + rest;
}

std::vector<const Arg*> positionals(const Command& command) {
    std::vector<const Arg*> args;
    for (const Arg& arg : command.args) {
        if (arg.index && visible(arg)) {
            args.push_back(&arg);
        }
    }
    // The stable sort orders by index and keeps declaration order among equal indexes.
    std::ranges::stable_sort(args, {}, [](const Arg* arg) { return *arg->index; });
    return args;
}

std::string join_words(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) {
            text += ' ';
        }
        text += word;
    }
    return text;
}

// The option column of an argument: "-s, --sprint <SPRINT>", "    --json", "<NAME>".
struct Spec {
    // Used only for width measurement, since the painted form may contain styling that takes no
    // columns.
    std::string plain{};
    std::string painted{};
};

Spec arg_spec(const Arg& arg, const Painter& painter) {
    if (arg.index) {
        std::string name = display_name(arg);
        return {name, painter.paint(name, Role::literal)};
    }
    std::string plain;
    std::string painted;
    if (arg.short_name) {
        std::string short_text = std::string("-") + *arg.short_name;
        plain = short_text;
        painted = painter.paint(short_text, Role::literal);
        if (!arg.long_name.empty()) {
            plain += ", ";
            painted += ", ";
        }
    } else {
        // Four spaces stand in for "-x, ", so long names line up whether or not a short name
        // exists.
        plain = "    ";
        painted = "    ";
    }
    if (!arg.long_name.empty()) {
        std::string long_text = "--" + arg.long_name;
        plain += long_text;
        painted += painter.paint(long_text, Role::literal);
    }
    std::string suffix;
    // A value-taking option shows its placeholder, and a count option shows "..." to mark that it
    // can be repeated.
    if (takes_value(arg)) {
        suffix = " <" + value_name(arg) + ">";
    } else if (arg.kind == ValueKind::count) {
        suffix = "...";
    }
    plain += suffix;
    painted += suffix;
    return {plain, painted};
}

std::string help_flag_text(const Command& command, HelpForm form) {
    if (!has_long_help(command)) {
        return "Print help";
    }
    return form == HelpForm::long_form ? "Print help (see a summary with '-h')"
                                       : "Print help (see more with '--help')";
}

// The bracketed notes after an argument's help: env, default, possible values.
std::string spec_values(const Arg& arg, bool long_values, const RenderOptions& options) {
    std::vector<std::string> notes;
    if (arg.env) {
        std::string current;
        // The env note always appears. It shows the current value only when options.env is set and
        // returns one; otherwise nothing follows the "=".
        if (options.env != nullptr && *options.env) {
            current = (*options.env)(*arg.env).value_or("");
        }
        notes.push_back("[env: " + *arg.env + "=" + current + "]");
    }
    if (arg.default_value) {
        notes.push_back("[default: " + *arg.default_value + "]");
    }
    // In the long form these values go into the separate pv_block instead of being listed inline.
    if (!arg.possible_values.empty() && !long_values) {
        std::string names;
        for (const PossibleValue& pv : arg.possible_values) {
            names += names.empty() ? pv.name : ", " + pv.name;
        }
        notes.push_back("[possible values: " + names + "]");
    }
    return join_words(notes);
}

struct Entry {
    Spec spec{};
    std::string help{};                   // help text with its notes
    std::vector<std::string> pv_block{};  // long form: "- name: help" lines
};

// Each line starts with a newline. Empty lines stay unindented, so blank separators carry no
// trailing spaces.
void append_lines(std::string& out, const std::vector<std::string>& lines, std::size_t indent) {
    for (const std::string& line : lines) {
        out += '\n';
        if (!line.empty()) {
            out += std::string(indent, ' ');
            out += line;
        }
    }
}

std::string render_entries(const std::vector<Entry>& entries, bool long_layout,
                           const RenderOptions& options) {
    std::size_t longest = 0;
    for (const Entry& entry : entries) {
        longest = std::max(longest, unicode::display_width(entry.spec.plain));
    }
    // The two leading spaces plus a two-space gap after the widest option column.
    std::size_t taken = longest + 4;
    bool next_line = long_layout;
    // Outside the long layout, help moves below the option column only when that column takes more
    // than 40% of the width and some help would not fit beside it. For example, with width 80 and
    // longest 30, taken is 34 and 34/80 = 0.425, so any help wider than 46 columns moves every
    // entry to next-line layout. The width >= taken check also keeps a zero width out of the
    // division.
    if (!next_line && options.width >= taken && static_cast<double>(taken) / options.width > 0.40) {
        next_line = std::ranges::any_of(entries, [&](const Entry& entry) {
            return unicode::display_width(entry.help) > options.width - taken;
        });
    }
    std::string out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (i != 0) {
            out += '\n';
            // The long layout puts a blank line between entries.
            if (long_layout) {
                out += '\n';
            }
        }
        out += "  " + entry.spec.painted;
        if (next_line) {
            // The wrap width is never below 1, even when the terminal is narrower than the indent.
            std::size_t avail = options.width > k_next_line_indent ? options.width - k_next_line_indent : 1;
            if (!entry.help.empty()) {
                append_lines(out, text::wrap(entry.help, avail, text::LongWords::keep), k_next_line_indent);
            }
            if (!entry.pv_block.empty()) {
                out += "\n\n" + std::string(k_next_line_indent, ' ') + "Possible values:";
                append_lines(out, entry.pv_block, k_next_line_indent);
            }
            continue;
        }
        if (entry.help.empty()) {
            continue;
        }
        std::vector<std::string> lines =
            text::wrap(entry.help, options.width > taken ? options.width - taken : 1, text::LongWords::keep);
        // Pads to column `taken`: the two leading spaces, then `longest`, then a gap of two. The
        // continuation lines then use `taken` as their indent.
        out += std::string(longest - unicode::display_width(entry.spec.plain) + 2, ' ');
        out += lines.front();
        lines.erase(lines.begin());
        append_lines(out, lines, taken);
    }
    return out;
}

Entry arg_entry(const Arg& arg, const Command& command, HelpForm form, bool use_long, const Painter& painter,
                const RenderOptions& options) {
    Entry entry{.spec = arg_spec(arg, painter)};
    // The help flag's text is generated from the command and form; every other argument keeps its
    // own help.
    std::string help = arg.kind == ValueKind::help ? help_flag_text(command, form) : arg.help;
    bool long_values = use_long && pv_has_help(arg);
    std::string notes = spec_values(arg, long_values, options);
    if (!notes.empty()) {
        if (!help.empty()) {
            // Notes follow the help after a blank line in the long form, or a single space
            // otherwise.
            help += use_long ? "\n\n" : " ";
        }
        help += notes;
    }
    entry.help = std::move(help);
    if (long_values) {
        // Names are padded to the longest name by byte length plus one space. For example, with
        // "project" and "none", the help after "none:" is preceded by 4 spaces and the help after
        // "project:" by 1.
        std::size_t name_width = 0;
        for (const PossibleValue& pv : arg.possible_values) {
            name_width = std::max(name_width, pv.name.size());
        }
        for (const PossibleValue& pv : arg.possible_values) {
            std::string line = "- " + painter.paint(pv.name, Role::literal) + ":";
            if (!pv.help.empty()) {
                line += std::string(name_width - pv.name.size() + 1, ' ') + pv.help;
            }
            entry.pv_block.push_back(std::move(line));
        }
    }
    return entry;
}

std::string section(std::string_view heading, const std::string& body, const Painter& painter) {
    return "\n" + painter.paint(heading, Role::header) + "\n" + body + "\n";
}

}  // namespace

// True when some visible argument has at least one possible value with help. This decides both the
// long layout and the help flag's wording.
bool has_long_help(const Command& command) {
    return std::ranges::any_of(command.args, [](const Arg& arg) { return visible(arg) && pv_has_help(arg); });
}

std::string render_usage(const CommandPath& path, const RenderOptions& options) {
    Painter painter{options.color};
    const Command& command = *path.back();
    std::vector<std::string> parts{command_path_text(path, options, painter)};
    // "[OPTIONS]" appears only if some visible, optional, non-positional argument exists that is
    // neither the help flag nor the version flag.
    bool optional_options = std::ranges::any_of(command.args, [](const Arg& arg) {
        return !arg.index && visible(arg) && !arg.required && arg.kind != ValueKind::help &&
               arg.kind != ValueKind::version;
    });
    if (optional_options) {
        parts.emplace_back("[OPTIONS]");
    }
    for (const Arg& arg : command.args) {
        if (!arg.index && visible(arg) && arg.required) {
            parts.push_back(painted_display(arg, painter));
        }
    }
    for (const Arg* arg : positionals(command)) {
        parts.push_back(painted_display(*arg, painter));
    }
    // The command marker is "<COMMAND>" when a subcommand is required, and "[COMMAND]" when it is
    // optional.
    if (!command.subcommands.empty()) {
        parts.emplace_back(command.subcommand_required ? "<COMMAND>" : "[COMMAND]");
    }
    return join_words(parts);
}

// Like render_usage, but with only required options and required positionals, and without the
// OPTIONS and COMMAND markers.
std::string render_required_usage(const CommandPath& path, const RenderOptions& options) {
    Painter painter{options.color};
    const Command& command = *path.back();
    std::vector<std::string> parts{command_path_text(path, options, painter)};
    for (const Arg& arg : command.args) {
        if (!arg.index && arg.required) {
            parts.push_back(painted_display(arg, painter));
        }
    }
    for (const Arg* arg : positionals(command)) {
        if (arg->required) {
            parts.push_back(painted_display(*arg, painter));
        }
    }
    return join_words(parts);
}

std::string render_help(const CommandPath& path, HelpForm form, const RenderOptions& options) {
    Painter painter{options.color};
    const Command& command = *path.back();
    // The long form is ignored for layout when the command has no long help, so "--help" then
    // renders like "-h" except for the help flag's own wording.
    bool use_long = form == HelpForm::long_form && has_long_help(command);
    std::string out;
    if (!command.about.empty()) {
        out += command.about + "\n\n";
    }
    out += painter.paint("Usage:", Role::header) + " " + render_usage(path, options) + "\n";

    if (!command.subcommands.empty()) {
        std::vector<Entry> entries;
        // Subcommand entries always use the short layout, with the name as both plain and painted
        // column.
        for (const Command& sub : command.subcommands) {
            entries.push_back(
                {.spec = {sub.name, painter.paint(sub.name, Role::literal)}, .help = sub.about});
        }
        out += section("Commands:", render_entries(entries, false, options), painter);
    }
    std::vector<Entry> arguments;
    for (const Arg* arg : positionals(command)) {
        arguments.push_back(arg_entry(*arg, command, form, use_long, painter, options));
    }
    if (!arguments.empty()) {
        out += section("Arguments:", render_entries(arguments, use_long, options), painter);
    }
    std::vector<Entry> opts;
    // Options appear in declaration order, and hidden ones are left out.
    for (const Arg& arg : command.args) {
        if (!arg.index && visible(arg)) {
            opts.push_back(arg_entry(arg, command, form, use_long, painter, options));
        }
    }
    if (!opts.empty()) {
        out += section("Options:", render_entries(opts, use_long, options), painter);
    }
    return out;
}

}  // namespace support::args
