// The subset of the tracker's search language that the tests need.

#include <algorithm>
#include <cctype>
#include <fake_tracker/model.hpp>

namespace fake::model {

namespace {

struct Term {
    enum class Kind { free, hashtag, attribute };
    Kind kind = Kind::free;
    std::string name;  // attribute name, lower case
    std::vector<std::string> values;
};

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool at_end() {
        skip_spaces();
        return pos_ >= text_.size();
    }
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    void skip() { ++pos_; }
    void skip_spaces() {
        while (pos_ < text_.size() && is_space(text_[pos_])) {
            ++pos_;
        }
    }
    // A {braced value}, a "quoted phrase", or a word ending at a space or at
    // one of `stops`.
    std::string value(std::string_view stops) {
        if (peek() == '{' || peek() == '"') {
            char close = peek() == '{' ? '}' : '"';
            ++pos_;
            auto end = text_.find(close, pos_);
            auto result = std::string(text_.substr(pos_, end == std::string_view::npos ? end : end - pos_));
            pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            return result;
        }
        auto start = pos_;
        while (pos_ < text_.size() && !is_space(text_[pos_]) &&
               stops.find(text_[pos_]) == std::string_view::npos) {
            ++pos_;
        }
        return std::string(text_.substr(start, pos_ - start));
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool known_field_anywhere(const Model& model, std::string_view name) {
    return std::any_of(model.projects.begin(), model.projects.end(), [&](const Project& p) {
        return std::any_of(p.fields.begin(), p.fields.end(),
                           [&](const FieldSetting& f) { return iequals(f.name, name); });
    });
}

std::vector<Term> parse_query(const Model& model, std::string_view query) {
    std::vector<Term> terms;
    std::vector<std::string> pending;  // free words that may still turn out to start an attribute name
    auto flush = [&] {
        for (auto& word : pending) {
            if (!iequals(word, "and") && !iequals(word, "or")) {
                terms.push_back({Term::Kind::free, {}, {std::move(word)}});
            }
        }
        pending.clear();
    };
    Scanner scan(query);
    while (!scan.at_end()) {
        char c = scan.peek();
        if (c == '#') {
            scan.skip();
            flush();
            terms.push_back({Term::Kind::hashtag, {}, {scan.value("")}});
            continue;
        }
        if (c == '{' || c == '"') {
            flush();
            terms.push_back({Term::Kind::free, {}, {scan.value("")}});
            continue;
        }
        auto word = scan.value(":");
        if (scan.peek() != ':') {
            if (word.empty()) {
                scan.skip();  // a stray character such as ','
            } else {
                pending.push_back(std::move(word));
            }
            continue;
        }
        scan.skip();
        std::string name = lower(word);
        if (!pending.empty() && (name == "by") &&
            (iequals(pending.back(), "sort") || iequals(pending.back(), "order"))) {
            pending.pop_back();
            break;  // ordering clauses do not filter
        }
        auto board = std::find_if(pending.begin(), pending.end(),
                                  [](const std::string& w) { return iequals(w, "board"); });
        if (board != pending.end()) {
            std::string board_name;
            for (auto it = board + 1; it != pending.end(); ++it) {
                board_name += *it + " ";
            }
            name = "board " + lower(board_name + word);
            pending.erase(board, pending.end());
        } else if (!pending.empty() && known_field_anywhere(model, pending.back() + " " + word)) {
            name = lower(pending.back() + " " + word);
            pending.pop_back();
        }
        flush();
        Term term{Term::Kind::attribute, name, {}};
        scan.skip_spaces();
        term.values.push_back(scan.value(","));
        for (scan.skip_spaces(); scan.peek() == ','; scan.skip_spaces()) {
            scan.skip();
            scan.skip_spaces();
            term.values.push_back(scan.value(","));
        }
        terms.push_back(std::move(term));
    }
    flush();
    return terms;
}

bool contains_ci(std::string_view haystack, std::string_view needle) {
    return lower(haystack).find(lower(needle)) != std::string::npos;
}

bool user_matches(const Model& model, const Json& login, std::string_view value, const User& me) {
    if (iequals(value, "unassigned") || iequals(value, "nobody")) {
        return login.is_null();
    }
    if (!login.is_string()) {
        return false;
    }
    const auto& text = login.get_ref<const std::string&>();
    if (iequals(value, "me")) {
        return text == me.login;
    }
    const auto* user = model.user(text);
    return iequals(text, value) || (user != nullptr && iequals(user->full_name, value));
}

bool field_matches(const Model& model, const FieldSetting& setting, const Json& stored,
                   std::string_view value, const User& me) {
    switch (setting.kind) {
        case FieldKind::user:
            return user_matches(model, stored, value, me);
        case FieldKind::period:
            return stored.is_number_integer() &&
                   (iequals(period_presentation(stored.get<std::int64_t>()), value) ||
                    parse_period(value) == stored.get<std::int64_t>());
        default:
            if (stored.is_null()) {
                return iequals(value, "no " + setting.name) || iequals(value, "unspecified");
            }
            return stored.is_string() && iequals(stored.get_ref<const std::string&>(), value);
    }
}

bool in_sprint(const Model& model, const Issue& issue, const Board* only_board,
               std::string_view sprint_name) {
    for (const auto& ref : issue.sprints) {
        for (const auto& board : model.boards) {
            if (board.id != ref.board_id || (only_board != nullptr && only_board != &board)) {
                continue;
            }
            for (const auto& sprint : board.sprints) {
                if (sprint.id == ref.sprint_id && iequals(sprint.name, sprint_name)) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool has_tag(const Issue& issue, std::string_view tag) {
    return std::any_of(issue.tags.begin(), issue.tags.end(),
                       [&](const std::string& t) { return iequals(t, tag); });
}

bool attribute_value_matches(const Model& model, const Issue& issue, const std::string& name,
                             std::string_view value, const User& me) {
    if (name == "project") {
        const auto* project = model.project(issue.project);
        return iequals(project->short_name, value) || iequals(project->name, value);
    }
    if (name == "for" || name == "assignee") {
        const auto* setting = model.field(issue, "Assignee");
        return setting != nullptr && user_matches(model, issue.fields.at(setting->name), value, me);
    }
    if (name == "reporter" || name == "created by") {
        return user_matches(model, Json(issue.reporter), value, me);
    }
    if (name.starts_with("board ")) {
        auto board_name = std::string_view(name).substr(6);
        for (const auto& board : model.boards) {
            if (iequals(board.name, board_name)) {
                return in_sprint(model, issue, &board, value);
            }
        }
        return false;
    }
    if (name == "sprint") {
        return in_sprint(model, issue, nullptr, value);
    }
    if (name == "tag" || name == "tags") {
        return has_tag(issue, value);
    }
    if (name == "summary") {
        return contains_ci(issue.summary, value);
    }
    if (name == "description") {
        return contains_ci(issue.description.value_or(""), value);
    }
    if (name == "state" && (iequals(value, "unresolved") || iequals(value, "resolved"))) {
        return is_resolved(model, issue) == iequals(value, "resolved");
    }
    const auto* setting = model.field(issue, name);
    return setting != nullptr && field_matches(model, *setting, issue.fields.at(setting->name), value, me);
}

bool is_known_attribute(const Model& model, const std::string& name) {
    static const std::vector<std::string_view> k_builtin = {
        "project", "for", "assignee", "reporter", "created by",
        "sprint",  "tag", "tags",     "summary",  "description"};
    return name.starts_with("board ") ||
           std::find(k_builtin.begin(), k_builtin.end(), name) != k_builtin.end() ||
           known_field_anywhere(model, name);
}

bool term_matches(const Model& model, const Issue& issue, const Term& term, const User& me) {
    switch (term.kind) {
        case Term::Kind::free: {
            const auto& word = term.values.front();
            return iequals(issue.id_readable, word) || contains_ci(issue.summary, word) ||
                   contains_ci(issue.description.value_or(""), word);
        }
        case Term::Kind::hashtag: {
            const auto& value = term.values.front();
            if (iequals(value, "unresolved") || iequals(value, "resolved")) {
                return is_resolved(model, issue) == iequals(value, "resolved");
            }
            if (iequals(value, "me")) {
                return attribute_value_matches(model, issue, "for", "me", me);
            }
            if (has_tag(issue, value)) {
                return true;
            }
            return std::any_of(issue.fields.begin(), issue.fields.end(), [&](const auto& field) {
                return field.second.is_string() && iequals(field.second.template get<std::string>(), value);
            });
        }
        case Term::Kind::attribute:
            if (!is_known_attribute(model, term.name)) {
                return true;
            }
            return std::any_of(term.values.begin(), term.values.end(), [&](const std::string& value) {
                return attribute_value_matches(model, issue, term.name, value, me);
            });
    }
    return false;
}

}  // namespace

std::vector<const Issue*> search(const Model& model, std::string_view query, const User& me) {
    auto terms = parse_query(model, query);
    std::vector<const Issue*> found;
    for (const auto& issue : model.issues) {
        if (std::all_of(terms.begin(), terms.end(),
                        [&](const Term& t) { return term_matches(model, issue, t, me); })) {
            found.push_back(&issue);
        }
    }
    return found;
}

}  // namespace fake::model
