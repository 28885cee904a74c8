// The subset of the tracker's command language that the client sends.

#include <algorithm>
#include <cctype>
#include <fake_tracker/model.hpp>

namespace fake::model {

namespace {

struct Token {
    std::string text;
    bool quoted = false;
};

std::vector<Token> tokenize(std::string_view command) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < command.size()) {
        if (std::isspace(static_cast<unsigned char>(command[i]))) {
            ++i;
            continue;
        }
        Token token;
        if (command[i] == '"') {
            token.quoted = true;
            for (++i; i < command.size() && command[i] != '"'; ++i) {
                if (command[i] == '\\' && i + 1 < command.size()) {
                    ++i;
                }
                token.text += command[i];
            }
            ++i;
        } else {
            while (i < command.size() && !std::isspace(static_cast<unsigned char>(command[i]))) {
                token.text += command[i++];
            }
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

struct LinkPhrase {
    std::string phrase;  // lower case
    const LinkType* type;
    bool outward;  // the commanded issue becomes the link's source
};

std::vector<LinkPhrase> link_phrases(const Model& model) {
    std::vector<LinkPhrase> phrases;
    for (const auto& type : model.link_types) {
        phrases.push_back({lower(type.source_to_target), &type, true});
        phrases.push_back({lower(type.target_to_source), &type, false});
        phrases.push_back({lower(type.name), &type, true});
        if (!type.directed) {
            auto first = lower(type.source_to_target.substr(0, type.source_to_target.find(' ')));
            phrases.push_back({first, &type, true});
        }
    }
    return phrases;
}

// The words of tokens[i, i + count) joined by spaces, or nothing when one is quoted or past the end.
std::optional<std::string> words(const std::vector<Token>& tokens, std::size_t i, std::size_t count) {
    if (i + count > tokens.size()) {
        return std::nullopt;
    }
    std::string joined;
    for (std::size_t k = i; k < i + count; ++k) {
        joined += (k == i ? "" : " ") + tokens[k].text;
    }
    return joined;
}

class Applier {
  public:
    Applier(Model& model, Issue& issue, const User& me, const std::vector<Token>& tokens)
        : model_(model), issue_(issue), me_(me), tokens_(tokens), phrases_(link_phrases(model)) {}

    std::optional<std::string> run() {
        while (pos_ < tokens_.size()) {
            bool remove = false;
            if (!tokens_[pos_].quoted && iequals(tokens_[pos_].text, "remove") && pos_ + 1 < tokens_.size()) {
                remove = true;
                ++pos_;
            }
            if (auto error = one(remove)) {
                return error;
            }
        }
        issue_.updated = model_.now();
        return std::nullopt;
    }

  private:
    std::optional<std::string> one(bool remove) {
        const auto& token = tokens_[pos_];
        const auto word = lower(token.text);
        if (!token.quoted && (word == "tag" || word == "untag")) {
            ++pos_;
            return tag(remove || word == "untag");
        }
        if (!token.quoted && word == "board") {
            ++pos_;
            return sprint(remove);
        }
        if (!token.quoted && (word == "for" || word == "assignee")) {
            ++pos_;
            const auto* setting = model_.field(issue_, "Assignee");
            if (setting == nullptr) {
                return "Project " + issue_.project + " has no Assignee field";
            }
            return field_value(*setting);
        }
        if (auto phrase = match_phrase()) {
            return link(*phrase, remove);
        }
        if (const auto* setting = match_field()) {
            pos_ += best_field_words_;
            return field_value(*setting);
        }
        return "Unknown command: " + token.text;
    }

    // The start of a further command at tokens_[i].
    bool starts_command(std::size_t i) {
        if (tokens_[i].quoted) {
            return false;
        }
        static const std::vector<std::string_view> k_keywords = {"tag",   "untag", "remove",
                                                                 "board", "for",   "assignee"};
        auto word = lower(tokens_[i].text);
        if (std::find(k_keywords.begin(), k_keywords.end(), word) != k_keywords.end()) {
            return true;
        }
        auto saved = pos_;
        pos_ = i;
        bool found = match_phrase().has_value() || match_field() != nullptr;
        pos_ = saved;
        return found;
    }

    std::string rest_value() {
        std::string value;
        auto start = pos_;
        while (pos_ < tokens_.size() && (pos_ == start || !starts_command(pos_))) {
            value += (pos_ == start ? "" : " ") + tokens_[pos_].text;
            ++pos_;
        }
        return value;
    }

    std::optional<LinkPhrase> match_phrase() {
        std::optional<LinkPhrase> best;
        std::size_t best_count = 0;
        for (const auto& phrase : phrases_) {
            auto count =
                static_cast<std::size_t>(std::count(phrase.phrase.begin(), phrase.phrase.end(), ' ') + 1);
            auto text = words(tokens_, pos_, count);
            if (text && lower(*text) == phrase.phrase && count > best_count) {
                best = phrase;
                best_count = count;
            }
        }
        if (best) {
            best_phrase_words_ = best_count;
        }
        return best;
    }

    const FieldSetting* match_field() {
        const auto* project = model_.project(issue_.project);
        const FieldSetting* best = nullptr;
        std::size_t best_count = 0;
        for (const auto& setting : project->fields) {
            auto count =
                static_cast<std::size_t>(std::count(setting.name.begin(), setting.name.end(), ' ') + 1);
            auto text = words(tokens_, pos_, count);
            if (text && iequals(*text, setting.name) && count > best_count) {
                best = &setting;
                best_count = count;
            }
        }
        if (best != nullptr) {
            best_field_words_ = best_count;
        }
        return best;
    }

    std::optional<std::string> tag(bool remove) {
        if (pos_ >= tokens_.size()) {
            return std::string("Tag name is missing");
        }
        auto name = rest_value();
        auto& tags = issue_.tags;
        auto it =
            std::find_if(tags.begin(), tags.end(), [&](const std::string& t) { return iequals(t, name); });
        if (remove) {
            if (it != tags.end()) {
                tags.erase(it);
            }
            return std::nullopt;
        }
        if (it == tags.end()) {
            auto known = std::find_if(model_.tags.begin(), model_.tags.end(),
                                      [&](const Tag& t) { return iequals(t.name, name); });
            if (known == model_.tags.end()) {
                model_.tags.push_back({model_.make_id("6"), name});
            } else {
                name = known->name;
            }
            tags.push_back(name);
        }
        return std::nullopt;
    }

    std::optional<std::string> sprint(bool remove) {
        if (pos_ + 2 > tokens_.size()) {
            return std::string("Board command needs a board and a sprint");
        }
        const auto board_name = tokens_[pos_++].text;
        const auto sprint_name = tokens_[pos_++].text;
        for (const auto& board : model_.boards) {
            if (!iequals(board.name, board_name)) {
                continue;
            }
            if (!board.projects.empty() && std::find(board.projects.begin(), board.projects.end(),
                                                     issue_.project) == board.projects.end()) {
                return "Issue " + issue_.id_readable + " is not on board " + board.name;
            }
            for (const auto& sprint : board.sprints) {
                if (!iequals(sprint.name, sprint_name)) {
                    continue;
                }
                auto& refs = issue_.sprints;
                if (remove) {
                    std::erase_if(refs, [&](const SprintRef& r) { return r.sprint_id == sprint.id; });
                } else {
                    std::erase_if(refs, [&](const SprintRef& r) { return r.board_id == board.id; });
                    refs.push_back({board.id, sprint.id});
                }
                return std::nullopt;
            }
            return "Sprint not found: " + sprint_name;
        }
        return "Board not found: " + board_name;
    }

    std::optional<std::string> link(const LinkPhrase& phrase, bool remove) {
        pos_ += best_phrase_words_;
        std::vector<const Issue*> targets;
        while (pos_ < tokens_.size()) {
            const auto* target = model_.issue(tokens_[pos_].text);
            if (target == nullptr) {
                break;
            }
            targets.push_back(target);
            ++pos_;
        }
        if (targets.empty()) {
            return pos_ < tokens_.size() ? "Issue not found: " + tokens_[pos_].text
                                         : "Link command needs an issue: " + phrase.phrase;
        }
        for (const auto* target : targets) {
            if (target->id == issue_.id) {
                return "An issue cannot be linked to itself";
            }
            Link link{phrase.type->id, phrase.outward ? issue_.id : target->id,
                      phrase.outward ? target->id : issue_.id};
            auto same = [&](const Link& l) {
                bool same_way = l.source == link.source && l.target == link.target;
                bool other_way = l.source == link.target && l.target == link.source;
                return l.type_id == link.type_id && (same_way || (!phrase.type->directed && other_way));
            };
            if (remove) {
                std::erase_if(model_.links, same);
            } else if (std::none_of(model_.links.begin(), model_.links.end(), same)) {
                model_.links.push_back(std::move(link));
            }
        }
        return std::nullopt;
    }

    std::optional<std::string> field_value(const FieldSetting& setting) {
        if (pos_ >= tokens_.size()) {
            return "Value is missing for " + setting.name;
        }
        switch (setting.kind) {
            case FieldKind::state:
            case FieldKind::enumeration: {
                for (std::size_t count = tokens_.size() - pos_; count > 0; --count) {
                    auto text = words(tokens_, pos_, count);
                    for (const auto& value : setting.values) {
                        if (text && iequals(*text, value.name)) {
                            pos_ += count;
                            set_field(model_, issue_, setting.name, value.name);
                            return std::nullopt;
                        }
                    }
                }
                return "Unknown " + setting.name + " value: " + tokens_[pos_].text;
            }
            case FieldKind::user: {
                const auto& login = tokens_[pos_++].text;
                if (iequals(login, "unassigned") || iequals(login, "nobody")) {
                    set_field(model_, issue_, setting.name, nullptr);
                    return std::nullopt;
                }
                if (iequals(login, "me")) {
                    set_field(model_, issue_, setting.name, me_.login);
                    return std::nullopt;
                }
                for (const auto& user : model_.users) {
                    if (iequals(user.login, login)) {
                        set_field(model_, issue_, setting.name, user.login);
                        return std::nullopt;
                    }
                }
                return "Unknown user: " + login;
            }
            case FieldKind::period: {
                std::string text;
                while (pos_ < tokens_.size() && parse_period(tokens_[pos_].text)) {
                    text += tokens_[pos_++].text + " ";
                }
                auto minutes = parse_period(text);
                if (!minutes) {
                    return "Invalid duration for " + setting.name + ": " + tokens_[pos_].text;
                }
                set_field(model_, issue_, setting.name, *minutes);
                return std::nullopt;
            }
            default:
                set_field(model_, issue_, setting.name, rest_value());
                return std::nullopt;
        }
    }

    Model& model_;
    Issue& issue_;
    const User& me_;
    const std::vector<Token>& tokens_;
    std::vector<LinkPhrase> phrases_;
    std::size_t pos_ = 0;
    std::size_t best_phrase_words_ = 0;
    std::size_t best_field_words_ = 0;
};

}  // namespace

std::optional<std::string> apply_command(Model& model, std::string_view command,
                                         const std::vector<std::string>& issue_ids, const User& me) {
    const auto tokens = tokenize(command);
    if (tokens.empty()) {
        return std::string("Command is empty");
    }
    // All or nothing: work on a copy and keep it only when every issue took the command.
    Model next = model;
    for (const auto& id : issue_ids) {
        auto* issue = next.issue(id);
        if (issue == nullptr) {
            return "Issue not found: " + id;
        }
        if (auto error = Applier(next, *issue, me, tokens).run()) {
            return error;
        }
    }
    model = std::move(next);
    return std::nullopt;
}

}  // namespace fake::model
