#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <fake_tracker/model.hpp>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace fake::model {

namespace {

constexpr std::int64_t k_minute_ms = 60'000;
constexpr std::int64_t k_day_ms = 86'400'000;
// The tracker's default working calendar.
constexpr std::int64_t k_day_minutes = 8 * 60;
constexpr std::int64_t k_week_minutes = 5 * k_day_minutes;
constexpr std::string_view k_project_suffix = "ProjectCustomField";

[[noreturn]] void bad_seed(const std::string& message) {
    throw std::invalid_argument("fake tracker seed: " + message);
}

std::string text_member(const Json& object, const char* key, std::string fallback = {}) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return fallback;
    }
    if (!it->is_string()) {
        bad_seed(std::string("member \"") + key + "\" must be a string in " + object.dump());
    }
    return it->get<std::string>();
}

std::string required_text(const Json& object, const char* key) {
    if (!object.contains(key)) {
        bad_seed(std::string("member \"") + key + "\" is required in " + object.dump());
    }
    return text_member(object, key);
}

bool bool_member(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return false;
    }
    if (!it->is_boolean()) {
        bad_seed(std::string("member \"") + key + "\" must be a boolean in " + object.dump());
    }
    return it->get<bool>();
}

const Json& array_member(const Json& object, const char* key) {
    static const Json empty = Json::array();
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return empty;
    }
    if (!it->is_array()) {
        bad_seed(std::string("member \"") + key + "\" must be an array in " + object.dump());
    }
    return *it;
}

std::optional<std::int64_t> time_member(const Json& object, const char* key, std::int64_t now) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    return parse_time(*it, now);
}

FieldKind kind_of(std::string_view project_type) {
    if (project_type == "StateProjectCustomField") {
        return FieldKind::state;
    }
    if (project_type == "EnumProjectCustomField") {
        return FieldKind::enumeration;
    }
    if (project_type == "UserProjectCustomField") {
        return FieldKind::user;
    }
    if (project_type == "PeriodProjectCustomField") {
        return FieldKind::period;
    }
    if (project_type == "TextProjectCustomField") {
        return FieldKind::text;
    }
    return FieldKind::simple;
}

std::string_view bundle_type(FieldKind kind) {
    switch (kind) {
        case FieldKind::state:
            return "StateBundle";
        case FieldKind::enumeration:
            return "EnumBundle";
        case FieldKind::user:
            return "UserBundle";
        default:
            return "";
    }
}

std::vector<LinkType> default_link_types() {
    return {
        {"106-0", "Relates", "relates to", "relates to", false},
        {"106-1", "Depend", "is required for", "depends on", true},
        {"106-2", "Duplicate", "is duplicated by", "duplicates", true},
        {"106-3", "Subtask", "parent for", "subtask of", true},
    };
}

std::string readable_prefix(std::string_view id_readable) {
    auto dash = id_readable.rfind('-');
    if (dash == std::string_view::npos || dash == 0) {
        return {};
    }
    return std::string(id_readable.substr(0, dash));
}

Json seed_field_value(const Model& model, const FieldSetting& setting, const Json& value) {
    if (value.is_null()) {
        return nullptr;
    }
    switch (setting.kind) {
        case FieldKind::state:
        case FieldKind::enumeration: {
            auto name = value.is_string() ? value.get<std::string>() : std::string();
            for (const auto& v : setting.values) {
                if (v.name == name) {
                    return name;
                }
            }
            bad_seed("\"" + value.dump() + "\" is not a value of field " + setting.name);
        }
        case FieldKind::user:
            if (!value.is_string() || model.user(value.get<std::string>()) == nullptr) {
                bad_seed("unknown user " + value.dump() + " for field " + setting.name);
            }
            return value;
        case FieldKind::period: {
            if (value.is_number_integer()) {
                return value;
            }
            auto minutes = value.is_string() ? parse_period(value.get<std::string>()) : std::nullopt;
            if (!minutes) {
                bad_seed("malformed duration " + value.dump() + " for field " + setting.name);
            }
            return *minutes;
        }
        default:
            if (!value.is_string()) {
                bad_seed("field " + setting.name + " takes a text, not " + value.dump());
            }
            return value;
    }
}

std::string require_user(const Model& model, const std::string& login, const std::string& where) {
    if (!login.empty() && model.user(login) == nullptr) {
        bad_seed("unknown user '" + login + "' in " + where);
    }
    return login;
}

std::string attachment_sign(const std::string& id) {
    // Not a secret, only shaped like the tracker's signed download links.
    std::uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : id) {
        hash = (hash ^ c) * 1099511628211ULL;
    }
    static constexpr char k_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string sign;
    for (int i = 0; i < 20; ++i) {
        sign += k_alphabet[hash % 62];
        hash = hash / 62 + (hash << 7) + 31;
    }
    return sign;
}

std::string decode_base64(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') {
            return c - 'A';
        }
        if (c >= 'a' && c <= 'z') {
            return c - 'a' + 26;
        }
        if (c >= '0' && c <= '9') {
            return c - '0' + 52;
        }
        if (c == '+') {
            return 62;
        }
        if (c == '/') {
            return 63;
        }
        return -1;
    };
    std::string out;
    int bits = 0;
    std::uint32_t buffer = 0;
    for (char c : text) {
        if (c == '=' || std::isspace(static_cast<unsigned char>(c))) {
            continue;
        }
        int v = value(c);
        if (v < 0) {
            bad_seed("malformed base64 content");
        }
        buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

std::string mime_type_for(std::string_view name) {
    static const std::vector<std::pair<std::string_view, std::string_view>> k_types = {
        {".txt", "text/plain"},      {".log", "text/plain"},      {".md", "text/markdown"},
        {".png", "image/png"},       {".jpg", "image/jpeg"},      {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},       {".pdf", "application/pdf"}, {".json", "application/json"},
        {".zip", "application/zip"}, {".csv", "text/csv"},        {".html", "text/html"},
    };
    auto lowered = lower(name);
    for (const auto& [ext, type] : k_types) {
        if (lowered.size() >= ext.size() && lowered.ends_with(ext)) {
            return std::string(type);
        }
    }
    return "application/octet-stream";
}

Json type_last(Json object, std::string_view type) {
    object["$type"] = type;
    return object;
}

}  // namespace

std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool iequals(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

std::string percent_decode(std::string_view text, bool plus_is_space) {
    // The byte that the two hexadecimal digits after text[at] stand for.
    const auto escaped = [&](std::size_t at) -> std::optional<char> {
        unsigned value = 0;
        const char* digits = text.data() + at + 1;
        const auto [end, ec] = std::from_chars(digits, digits + 2, value, 16);
        if (ec != std::errc() || end != digits + 2) {
            return std::nullopt;
        }
        return static_cast<char>(value);
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (const auto byte = c == '%' && i + 2 < text.size() ? escaped(i) : std::nullopt) {
            out += *byte;
            i += 2;
        } else if (c == '+' && plus_is_space) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::int64_t Model::now() const {
    if (fixed_now) {
        return *fixed_now;
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string Model::make_id(std::string_view prefix) {
    return std::string(prefix) + "-" + std::to_string(next_id++);
}

const User* Model::user(std::string_view login) const {
    for (const auto& u : users) {
        if (u.login == login) {
            return &u;
        }
    }
    return nullptr;
}

const Project* Model::project(std::string_view id_or_short_name) const {
    for (const auto& p : projects) {
        if (p.id == id_or_short_name || p.short_name == id_or_short_name) {
            return &p;
        }
    }
    return nullptr;
}

const Issue* Model::issue(std::string_view id) const {
    for (const auto& i : issues) {
        if (i.id == id || iequals(i.id_readable, id)) {
            return &i;
        }
    }
    return nullptr;
}

Issue* Model::issue(std::string_view id) { return const_cast<Issue*>(std::as_const(*this).issue(id)); }

Board* Model::board(std::string_view id) {
    for (auto& b : boards) {
        if (b.id == id) {
            return &b;
        }
    }
    return nullptr;
}

const FieldSetting* Model::field(const Issue& issue, std::string_view name) const {
    const auto* p = project(issue.project);
    if (p == nullptr) {
        return nullptr;
    }
    for (const auto& f : p->fields) {
        if (iequals(f.name, name)) {
            return &f;
        }
    }
    return nullptr;
}

const LinkType* Model::link_type(std::string_view id) const {
    for (const auto& t : link_types) {
        if (t.id == id) {
            return &t;
        }
    }
    return nullptr;
}

std::int64_t parse_time(const Json& value, std::int64_t now) {
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (!value.is_string()) {
        bad_seed("a time must be milliseconds or a text like \"today-3d\", not " + value.dump());
    }
    const auto text = value.get<std::string>();
    std::string_view rest = text;
    std::int64_t result = 0;
    if (rest.starts_with("now")) {
        result = now;
        rest.remove_prefix(3);
    } else if (rest.starts_with("today")) {
        result = now - ((now % k_day_ms) + k_day_ms) % k_day_ms;
        rest.remove_prefix(5);
    } else {
        bad_seed("malformed time \"" + text + "\"");
    }
    while (!rest.empty()) {
        int sign = rest.front() == '-' ? -1 : rest.front() == '+' ? 1 : 0;
        rest.remove_prefix(1);
        std::int64_t amount = 0;
        std::size_t digits = 0;
        while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) {
            amount = amount * 10 + (rest[digits] - '0');
            ++digits;
        }
        if (sign == 0 || digits == 0 || digits >= rest.size()) {
            bad_seed("malformed time \"" + text + "\"");
        }
        std::int64_t unit = 0;
        switch (rest[digits]) {
            case 'w':
                unit = 7 * k_day_ms;
                break;
            case 'd':
                unit = k_day_ms;
                break;
            case 'h':
                unit = 60 * k_minute_ms;
                break;
            case 'm':
                unit = k_minute_ms;
                break;
            case 's':
                unit = 1000;
                break;
            default:
                bad_seed("malformed time \"" + text + "\"");
        }
        result += sign * amount * unit;
        rest.remove_prefix(digits + 1);
    }
    return result;
}

std::string period_presentation(std::int64_t minutes) {
    if (minutes <= 0) {
        return "0m";
    }
    std::string out;
    auto part = [&](std::int64_t amount, char unit) {
        if (amount > 0) {
            out += (out.empty() ? "" : " ") + std::to_string(amount) + unit;
        }
    };
    part(minutes / k_week_minutes, 'w');
    part(minutes % k_week_minutes / k_day_minutes, 'd');
    part(minutes % k_day_minutes / 60, 'h');
    part(minutes % 60, 'm');
    return out;
}

std::optional<std::int64_t> parse_period(std::string_view text) {
    std::int64_t total = 0;
    bool any = false;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        std::int64_t amount = 0;
        std::size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            amount = amount * 10 + (text[i] - '0');
            if (amount > 1'000'000'000) {
                return std::nullopt;
            }
            ++i;
        }
        if (i == start) {
            return std::nullopt;
        }
        std::int64_t unit = 1;
        if (i < text.size() && text[i] != ' ') {
            switch (std::tolower(static_cast<unsigned char>(text[i]))) {
                case 'w':
                    unit = k_week_minutes;
                    break;
                case 'd':
                    unit = k_day_minutes;
                    break;
                case 'h':
                    unit = 60;
                    break;
                case 'm':
                    unit = 1;
                    break;
                default:
                    return std::nullopt;
            }
            ++i;
        }
        total += amount * unit;
        any = true;
    }
    if (!any) {
        return std::nullopt;
    }
    return total;
}

bool is_resolved(const Model& model, const Issue& issue) {
    const auto* state = model.field(issue, "State");
    if (state == nullptr) {
        return false;
    }
    auto it = issue.fields.find(state->name);
    if (it == issue.fields.end() || !it->second.is_string()) {
        return false;
    }
    for (const auto& v : state->values) {
        if (v.name == it->second.get<std::string>()) {
            return v.is_resolved;
        }
    }
    return false;
}

void set_field(Model& model, Issue& issue, const std::string& field, Json value) {
    issue.fields[field] = std::move(value);
    if (iequals(field, "State")) {
        bool resolved = is_resolved(model, issue);
        if (resolved && !issue.resolved) {
            issue.resolved = model.now();
        } else if (!resolved) {
            issue.resolved.reset();
        }
    }
}

void recompute_spent_time(Model& model, Issue& issue) {
    const auto* spent = model.field(issue, "Spent time");
    if (spent == nullptr || spent->kind != FieldKind::period) {
        return;
    }
    std::int64_t total = 0;
    for (const auto& item : issue.work_items) {
        total += item.minutes;
    }
    issue.fields[spent->name] = total > 0 ? Json(total) : Json(nullptr);
}

std::string issue_field_type(const FieldSetting& setting) {
    switch (setting.kind) {
        case FieldKind::state:
            return "StateIssueCustomField";
        case FieldKind::enumeration:
            return "SingleEnumIssueCustomField";
        case FieldKind::user:
            return "SingleUserIssueCustomField";
        case FieldKind::period:
            return "PeriodIssueCustomField";
        case FieldKind::text:
            return "TextIssueCustomField";
        default:
            return "SimpleIssueCustomField";
    }
}

bool accepts_issue_field_type(const FieldSetting& setting, std::string_view type) {
    if (type == issue_field_type(setting)) {
        return true;
    }
    // The plain issue-level name of the settings' type is accepted too.
    std::string_view project_type = setting.project_type;
    if (project_type.ends_with(k_project_suffix)) {
        project_type.remove_suffix(k_project_suffix.size());
        return type == std::string(project_type) + "IssueCustomField";
    }
    return false;
}

namespace {

// A link of the seed, made once every issue it may name exists.
struct PendingLink {
    std::string source;
    Json link;
};

void seed_users(Model& model, const Json& seed) {
    for (const auto& u : array_member(seed, "users")) {
        User user{text_member(u, "id"), required_text(u, "login"), text_member(u, "fullName"),
                  text_member(u, "email"), bool_member(u, "banned")};
        if (user.id.empty()) {
            user.id = model.make_id("1");
        }
        if (model.user(user.login) != nullptr) {
            bad_seed("user '" + user.login + "' is listed twice");
        }
        model.users.push_back(std::move(user));
    }
    if (auto it = seed.find("tokens"); it != seed.end()) {
        if (!it->is_object()) {
            bad_seed("\"tokens\" must map tokens to logins");
        }
        for (const auto& [token, login] : it->items()) {
            if (!login.is_string()) {
                bad_seed("token " + token + " must name a login");
            }
            model.tokens[token] = require_user(model, login.get<std::string>(), "tokens");
        }
    }
}

void seed_projects(Model& model, const Json& seed) {
    for (const auto& p : array_member(seed, "projects")) {
        Project project;
        project.id = text_member(p, "id");
        project.short_name = required_text(p, "shortName");
        project.name = text_member(p, "name", project.short_name);
        if (p.contains("description") && !p["description"].is_null()) {
            project.description = text_member(p, "description");
        }
        project.archived = bool_member(p, "archived");
        project.leader = require_user(model, text_member(p, "leader"), "project " + project.short_name);
        if (project.id.empty()) {
            project.id = model.make_id("0");
        }
        for (const auto& f : array_member(p, "fields")) {
            FieldSetting setting;
            setting.name = required_text(f, "name");
            setting.project_type = required_text(f, "$type");
            setting.kind = kind_of(setting.project_type);
            setting.id = model.make_id("92");
            for (const auto& v : array_member(f, "values")) {
                setting.values.push_back({model.make_id("67"), required_text(v, "name"),
                                          text_member(v, "description"), bool_member(v, "isResolved")});
            }
            project.fields.push_back(std::move(setting));
        }
        model.projects.push_back(std::move(project));
    }
}

void seed_link_types(Model& model, const Json& seed) {
    if (!seed.contains("linkTypes")) {
        model.link_types = default_link_types();
        return;
    }
    for (const auto& t : array_member(seed, "linkTypes")) {
        LinkType type{model.make_id("106"), required_text(t, "name"), text_member(t, "sourceToTarget"),
                      text_member(t, "targetToSource"), bool_member(t, "directed")};
        if (type.source_to_target.empty()) {
            type.source_to_target = lower(type.name);
        }
        if (type.target_to_source.empty()) {
            type.target_to_source = type.source_to_target;
        }
        model.link_types.push_back(std::move(type));
    }
}

void seed_boards(Model& model, const Json& seed, std::int64_t now) {
    for (const auto& b : array_member(seed, "boards")) {
        Board board{text_member(b, "id"), required_text(b, "name"), {}, {}};
        if (board.id.empty()) {
            board.id = model.make_id("108");
        }
        for (const auto& p : array_member(b, "projects")) {
            if (!p.is_string() || model.project(p.get<std::string>()) == nullptr) {
                bad_seed("board " + board.name + " names unknown project " + p.dump());
            }
            board.projects.push_back(model.project(p.get<std::string>())->short_name);
        }
        for (const auto& s : array_member(b, "sprints")) {
            Sprint sprint{
                text_member(s, "id"),         required_text(s, "name"),      std::nullopt,
                time_member(s, "start", now), time_member(s, "finish", now), bool_member(s, "archived"),
                bool_member(s, "isCurrent")};
            if (s.contains("goal") && !s["goal"].is_null()) {
                sprint.goal = text_member(s, "goal");
            }
            if (sprint.id.empty()) {
                sprint.id = model.make_id("109");
            }
            board.sprints.push_back(std::move(sprint));
        }
        model.boards.push_back(std::move(board));
    }
}

// The identity, texts, times and reporter of the issue `i`, every field of
// its project empty.
Issue seed_issue_head(Model& model, const Json& i, std::int64_t now) {
    Issue issue;
    issue.id_readable = required_text(i, "idReadable");
    issue.id = text_member(i, "id");
    issue.project = readable_prefix(issue.id_readable);
    const auto* project = model.project(issue.project);
    if (project == nullptr) {
        bad_seed("issue " + issue.id_readable + " belongs to no known project");
    }
    if (model.issue(issue.id_readable) != nullptr) {
        bad_seed("issue " + issue.id_readable + " is listed twice");
    }
    try {
        issue.number = std::stoll(issue.id_readable.substr(issue.project.size() + 1));
    } catch (const std::exception&) {
        bad_seed("issue id " + issue.id_readable + " must end in a number");
    }
    if (issue.id.empty()) {
        issue.id = model.make_id("2");
    }
    issue.summary = text_member(i, "summary");
    if (i.contains("description") && !i["description"].is_null()) {
        issue.description = text_member(i, "description");
    }
    issue.created = time_member(i, "created", now).value_or(now);
    issue.updated = time_member(i, "updated", now).value_or(issue.created);
    issue.reporter = require_user(model, text_member(i, "reporter"), "issue " + issue.id_readable);
    for (const auto& setting : project->fields) {
        issue.fields[setting.name] = nullptr;
    }
    return issue;
}

void seed_issue_fields(const Model& model, const Json& i, Issue& issue) {
    const auto* project = model.project(issue.project);
    if (auto f = i.find("fields"); f != i.end()) {
        for (const auto& [name, value] : f->items()) {
            const FieldSetting* setting = nullptr;
            for (const auto& s : project->fields) {
                if (s.name == name) {
                    setting = &s;
                }
            }
            if (setting == nullptr) {
                bad_seed("project " + project->short_name + " has no field " + name);
            }
            issue.fields[name] = seed_field_value(model, *setting, value);
        }
    }
}

void seed_issue_tags(Model& model, const Json& i, Issue& issue) {
    for (const auto& tag : array_member(i, "tags")) {
        if (!tag.is_string()) {
            bad_seed("tags are texts, not " + tag.dump());
        }
        auto name = tag.get<std::string>();
        issue.tags.push_back(name);
        if (std::none_of(model.tags.begin(), model.tags.end(),
                         [&](const Tag& t) { return t.name == name; })) {
            model.tags.push_back({model.make_id("6"), name});
        }
    }
}

void seed_issue_sprints(const Model& model, const Json& i, Issue& issue) {
    for (const auto& ref : array_member(i, "sprints")) {
        std::string board_name = ref.is_object() ? text_member(ref, "board") : std::string();
        std::string sprint_name = ref.is_object()   ? required_text(ref, "sprint")
                                  : ref.is_string() ? ref.get<std::string>()
                                                    : std::string();
        bool found = false;
        for (const auto& board : model.boards) {
            if (!board_name.empty() && board.name != board_name) {
                continue;
            }
            for (const auto& sprint : board.sprints) {
                if (!found && sprint.name == sprint_name) {
                    issue.sprints.push_back({board.id, sprint.id});
                    found = true;
                }
            }
        }
        if (!found) {
            bad_seed("issue " + issue.id_readable + " names unknown sprint " + ref.dump());
        }
    }
}

void seed_comments(Model& model, const Json& i, std::int64_t now, Issue& issue) {
    for (const auto& c : array_member(i, "comments")) {
        Comment comment{text_member(c, "id"), required_text(c, "text"),
                        require_user(model, text_member(c, "author", issue.reporter), "a comment"),
                        time_member(c, "created", now).value_or(issue.created), 0};
        comment.updated = time_member(c, "updated", now).value_or(comment.created);
        if (comment.id.empty()) {
            comment.id = model.make_id("4");
        }
        issue.comments.push_back(std::move(comment));
    }
}

void seed_work_items(Model& model, const Json& i, std::int64_t now, Issue& issue) {
    for (const auto& w : array_member(i, "workItems")) {
        if (!w.contains("minutes") || !w["minutes"].is_number_integer()) {
            bad_seed("a work item needs integer \"minutes\": " + w.dump());
        }
        WorkItem item{text_member(w, "id"),
                      text_member(w, "text"),
                      require_user(model, text_member(w, "author", issue.reporter), "a work item"),
                      time_member(w, "date", now).value_or(now),
                      0,
                      w["minutes"].get<std::int64_t>()};
        item.created = time_member(w, "created", now).value_or(item.date);
        if (item.id.empty()) {
            item.id = model.make_id("115");
        }
        issue.work_items.push_back(std::move(item));
    }
}

void seed_attachments(Model& model, const Json& i, std::int64_t now, Issue& issue) {
    for (const auto& a : array_member(i, "attachments")) {
        Attachment attachment;
        attachment.id = text_member(a, "id");
        attachment.name = required_text(a, "name");
        attachment.content = a.contains("contentBase64") ? decode_base64(text_member(a, "contentBase64"))
                                                         : text_member(a, "content");
        attachment.mime_type = text_member(a, "mimeType", mime_type_for(attachment.name));
        attachment.author = require_user(model, text_member(a, "author", issue.reporter), "an attachment");
        attachment.created = time_member(a, "created", now).value_or(issue.created);
        if (attachment.id.empty()) {
            attachment.id = model.make_id("8");
        }
        attachment.sign = attachment_sign(attachment.id);
        issue.attachments.push_back(std::move(attachment));
    }
}

// Add the issues of the seed in order; their links wait in `pending_links`.
void seed_issues(Model& model, const Json& seed, std::int64_t now, std::vector<PendingLink>& pending_links) {
    for (const auto& i : array_member(seed, "issues")) {
        Issue issue = seed_issue_head(model, i, now);
        seed_issue_fields(model, i, issue);
        seed_issue_tags(model, i, issue);
        seed_issue_sprints(model, i, issue);
        seed_comments(model, i, now, issue);
        seed_work_items(model, i, now, issue);
        seed_attachments(model, i, now, issue);
        for (const auto& l : array_member(i, "links")) {
            pending_links.push_back({issue.id, l});
        }
        if (is_resolved(model, issue)) {
            issue.resolved = issue.updated;
        }
        recompute_spent_time(model, issue);
        model.issues.push_back(std::move(issue));
    }
}

void seed_links(Model& model, const std::vector<PendingLink>& pending_links) {
    for (const auto& [source, link] : pending_links) {
        auto type_name = required_text(link, "type");
        auto target_id = required_text(link, "target");
        const LinkType* type = nullptr;
        for (const auto& t : model.link_types) {
            if (iequals(t.name, type_name)) {
                type = &t;
            }
        }
        const auto* target = model.issue(target_id);
        if (type == nullptr || target == nullptr) {
            bad_seed("link " + link.dump() + " names an unknown type or issue");
        }
        model.links.push_back({type->id, source, target->id});
    }
}

}  // namespace

Model seed_model(const Json& seed, std::optional<std::int64_t> fixed_now) {
    if (!seed.is_object()) {
        bad_seed("the seed must be a JSON object");
    }
    Model model;
    model.fixed_now = fixed_now;
    const auto now = model.now();
    seed_users(model, seed);
    seed_projects(model, seed);
    seed_link_types(model, seed);
    seed_boards(model, seed, now);
    std::vector<PendingLink> pending_links;
    seed_issues(model, seed, now, pending_links);
    seed_links(model, pending_links);
    return model;
}

std::string attachment_mime_type(std::string_view name) { return mime_type_for(name); }
std::string make_attachment_sign(const std::string& id) { return attachment_sign(id); }

Json user_doc(const User& user) {
    return type_last({{"id", user.id},
                      {"login", user.login},
                      {"fullName", user.full_name},
                      {"email", user.email},
                      {"banned", user.banned},
                      {"name", user.full_name},
                      {"online", false},
                      {"guest", false}},
                     "User");
}

Json user_doc(const Model& model, std::string_view login) {
    const auto* user = model.user(login);
    return user == nullptr ? Json(nullptr) : user_doc(*user);
}

Json project_doc(const Model& model, const Project& project) {
    return type_last({{"id", project.id},
                      {"shortName", project.short_name},
                      {"name", project.name},
                      {"description", project.description ? Json(*project.description) : Json(nullptr)},
                      {"archived", project.archived},
                      {"leader", user_doc(model, project.leader)}},
                     "Project");
}

namespace {

Json project_ref_doc(const Project& project) {
    return type_last({{"id", project.id}, {"shortName", project.short_name}, {"name", project.name}},
                     "Project");
}

Json bundle_value_doc(const FieldSetting& setting, const BundleValue& value, std::size_t ordinal) {
    Json doc = {{"id", value.id}, {"name", value.name}, {"description", value.description}};
    if (setting.kind == FieldKind::state) {
        doc["isResolved"] = value.is_resolved;
    }
    doc["ordinal"] = ordinal;
    return type_last(std::move(doc),
                     setting.kind == FieldKind::state ? "StateBundleElement" : "EnumBundleElement");
}

Json field_value_doc(const Model& model, const FieldSetting& setting, const Json& value) {
    if (value.is_null()) {
        return nullptr;
    }
    switch (setting.kind) {
        case FieldKind::state:
        case FieldKind::enumeration:
            for (std::size_t n = 0; n < setting.values.size(); ++n) {
                if (setting.values[n].name == value.get<std::string>()) {
                    return bundle_value_doc(setting, setting.values[n], n);
                }
            }
            return nullptr;
        case FieldKind::user:
            return user_doc(model, value.get<std::string>());
        case FieldKind::period: {
            auto minutes = value.get<std::int64_t>();
            return type_last({{"id", std::to_string(minutes)},
                              {"minutes", minutes},
                              {"presentation", period_presentation(minutes)}},
                             "PeriodValue");
        }
        case FieldKind::text:
            return type_last({{"id", nullptr}, {"text", value}}, "TextFieldValue");
        default:
            return value;
    }
}

}  // namespace

Json field_setting_doc(const FieldSetting& setting) {
    Json doc = {{"id", setting.id},
                {"field", type_last({{"id", setting.id + "-f"}, {"name", setting.name}}, "CustomField")},
                {"canBeEmpty", true},
                {"emptyFieldText", "No " + lower(setting.name)}};
    if (auto type = bundle_type(setting.kind); !type.empty()) {
        Json values = Json::array();
        for (std::size_t n = 0; n < setting.values.size(); ++n) {
            values.push_back(bundle_value_doc(setting, setting.values[n], n));
        }
        Json bundle = {{"id", setting.id + "-b"}};
        if (setting.kind != FieldKind::user) {
            bundle["values"] = std::move(values);
        }
        doc["bundle"] = type_last(std::move(bundle), type);
    }
    return type_last(std::move(doc), setting.project_type);
}

Json sprint_doc(const Board& board, const Sprint& sprint) {
    Json doc = {
        {"id", sprint.id}, {"name", sprint.name}, {"goal", sprint.goal ? Json(*sprint.goal) : Json(nullptr)}};
    if (sprint.start) {
        doc["start"] = *sprint.start;
    }
    if (sprint.finish) {
        doc["finish"] = *sprint.finish;
    }
    doc["archived"] = sprint.archived;
    doc["isDefault"] = false;
    doc["isCurrent"] = sprint.is_current;
    doc["agile"] = type_last({{"id", board.id}, {"name", board.name}}, "Agile");
    return type_last(std::move(doc), "Sprint");
}

Json board_doc(const Model& model, const Board& board) {
    Json projects = Json::array();
    for (const auto& short_name : board.projects) {
        projects.push_back(project_ref_doc(*model.project(short_name)));
    }
    Json sprints = Json::array();
    Json current = nullptr;
    for (const auto& sprint : board.sprints) {
        auto ref = type_last({{"id", sprint.id}, {"name", sprint.name}}, "Sprint");
        if (sprint.is_current && current.is_null()) {
            current = ref;
        }
        sprints.push_back(std::move(ref));
    }
    return type_last({{"id", board.id},
                      {"name", board.name},
                      {"projects", std::move(projects)},
                      {"sprints", std::move(sprints)},
                      {"currentSprint", std::move(current)}},
                     "Agile");
}

Json issue_ref_doc(const Issue& issue) {
    return type_last({{"id", issue.id}, {"idReadable", issue.id_readable}}, "Issue");
}

Json issue_doc(const Model& model, const Issue& issue) {
    const auto* project = model.project(issue.project);
    Json custom_fields = Json::array();
    Json assignee = nullptr;
    for (const auto& setting : project->fields) {
        auto it = issue.fields.find(setting.name);
        const Json& value = it == issue.fields.end() ? Json(nullptr) : it->second;
        auto value_doc = field_value_doc(model, setting, value);
        if (setting.kind == FieldKind::user && iequals(setting.name, "Assignee")) {
            assignee = value_doc;
        }
        custom_fields.push_back(type_last(
            {{"id", setting.id + "-" + issue.id},
             {"name", setting.name},
             {"value", std::move(value_doc)},
             {"projectCustomField",
              type_last({{"id", setting.id}, {"field", type_last({{"name", setting.name}}, "CustomField")}},
                        setting.project_type)}},
            issue_field_type(setting)));
    }
    Json tags = Json::array();
    for (const auto& name : issue.tags) {
        for (const auto& tag : model.tags) {
            if (tag.name == name) {
                tags.push_back(type_last({{"id", tag.id}, {"name", tag.name}}, "Tag"));
            }
        }
    }
    return type_last({{"id", issue.id},
                      {"idReadable", issue.id_readable},
                      {"numberInProject", issue.number},
                      {"summary", issue.summary},
                      {"description", issue.description ? Json(*issue.description) : Json(nullptr)},
                      {"created", issue.created},
                      {"updated", issue.updated},
                      {"resolved", issue.resolved ? Json(*issue.resolved) : Json(nullptr)},
                      {"project", project_ref_doc(*project)},
                      {"reporter", user_doc(model, issue.reporter)},
                      {"assignee", std::move(assignee)},
                      {"customFields", std::move(custom_fields)},
                      {"tags", std::move(tags)},
                      {"commentsCount", issue.comments.size()},
                      {"votes", 0}},
                     "Issue");
}

Json comment_doc(const Model& model, const Issue& issue, const Comment& comment) {
    return type_last({{"id", comment.id},
                      {"text", comment.text},
                      {"created", comment.created},
                      {"updated", comment.updated},
                      {"author", user_doc(model, comment.author)},
                      {"deleted", false},
                      {"issue", issue_ref_doc(issue)}},
                     "IssueComment");
}

Json work_item_doc(const Model& model, const Issue& issue, const WorkItem& item) {
    return type_last({{"id", item.id},
                      {"date", item.date},
                      {"duration", type_last({{"id", std::to_string(item.minutes)},
                                              {"minutes", item.minutes},
                                              {"presentation", period_presentation(item.minutes)}},
                                             "DurationValue")},
                      {"author", user_doc(model, item.author)},
                      {"creator", user_doc(model, item.author)},
                      {"text", item.text},
                      {"type", nullptr},
                      {"created", item.created},
                      {"updated", item.created},
                      {"issue", issue_ref_doc(issue)}},
                     "IssueWorkItem");
}

Json attachment_doc(const Model& model, const Issue& issue, const Attachment& attachment) {
    auto dot = attachment.name.rfind('.');
    return type_last(
        {{"id", attachment.id},
         {"name", attachment.name},
         {"url", "/api/files/" + attachment.id + "?sign=" + attachment.sign +
                     "&updated=" + std::to_string(attachment.created)},
         {"size", attachment.content.size()},
         {"mimeType", attachment.mime_type},
         {"extension", dot == std::string::npos ? Json(nullptr) : Json(attachment.name.substr(dot + 1))},
         {"created", attachment.created},
         {"updated", attachment.created},
         {"author", user_doc(model, attachment.author)},
         {"issue", issue_ref_doc(issue)}},
        "IssueAttachment");
}

Json link_groups_doc(const Model& model, const Issue& issue) {
    Json groups = Json::array();
    auto link_type_doc = [](const LinkType& type) {
        return type_last({{"id", type.id},
                          {"name", type.name},
                          {"localizedName", type.name},
                          {"sourceToTarget", type.source_to_target},
                          {"localizedSourceToTarget", nullptr},
                          {"targetToSource", type.target_to_source},
                          {"localizedTargetToSource", nullptr},
                          {"directed", type.directed},
                          {"aggregation", type.name == "Subtask"},
                          {"readOnly", false}},
                         "IssueLinkType");
    };
    auto group = [&](const LinkType& type, std::string_view direction, std::string id, bool as_source,
                     bool as_target) {
        Json issues = Json::array();
        for (const auto& link : model.links) {
            if (link.type_id != type.id) {
                continue;
            }
            const std::string* other = nullptr;
            if (as_source && link.source == issue.id) {
                other = &link.target;
            } else if (as_target && link.target == issue.id) {
                other = &link.source;
            }
            if (other != nullptr) {
                if (const auto* found = model.issue(*other); found != nullptr) {
                    issues.push_back(issue_doc(model, *found));
                }
            }
        }
        groups.push_back(type_last({{"id", std::move(id)},
                                    {"direction", direction},
                                    {"linkType", link_type_doc(type)},
                                    {"issues", std::move(issues)}},
                                   "IssueLink"));
    };
    for (const auto& type : model.link_types) {
        if (type.directed) {
            group(type, "OUTWARD", type.id + "s", true, false);
            group(type, "INWARD", type.id + "t", false, true);
        } else {
            group(type, "BOTH", type.id, true, true);
        }
    }
    return groups;
}

Json issue_sprints_doc(const Model& model, const Issue& issue) {
    Json sprints = Json::array();
    for (const auto& board : model.boards) {
        for (const auto& sprint : board.sprints) {
            for (const auto& ref : issue.sprints) {
                if (ref.board_id == board.id && ref.sprint_id == sprint.id) {
                    sprints.push_back(sprint_doc(board, sprint));
                }
            }
        }
    }
    return sprints;
}

std::vector<FieldSpec> parse_fields(std::string_view text) {
    // Recursive descent over "a,b(c,d(e)),f"; malformed input is read leniently.
    std::size_t pos = 0;
    auto parse_list = [&](auto& self) -> std::vector<FieldSpec> {
        std::vector<FieldSpec> specs;
        while (pos < text.size() && text[pos] != ')') {
            FieldSpec spec;
            while (pos < text.size() && text[pos] != ',' && text[pos] != '(' && text[pos] != ')') {
                if (text[pos] != ' ') {
                    spec.name += text[pos];
                }
                ++pos;
            }
            if (pos < text.size() && text[pos] == '(') {
                ++pos;
                spec.children = self(self);
                if (pos < text.size() && text[pos] == ')') {
                    ++pos;
                }
            }
            if (!spec.name.empty()) {
                specs.push_back(std::move(spec));
            }
            if (pos < text.size() && text[pos] == ',') {
                ++pos;
            }
        }
        return specs;
    };
    auto specs = parse_list(parse_list);
    return specs;
}

Json project_fields(const Json& value, const std::vector<FieldSpec>& specs) {
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& element : value) {
            out.push_back(project_fields(element, specs));
        }
        return out;
    }
    if (!value.is_object() || specs.empty()) {
        return value;
    }
    Json out = Json::object();
    for (const auto& spec : specs) {
        if (spec.name == "$type") {
            continue;
        }
        if (auto it = value.find(spec.name); it != value.end()) {
            out[spec.name] = project_fields(*it, spec.children);
        }
    }
    if (auto it = value.find("$type"); it != value.end()) {
        out["$type"] = *it;
    }
    return out;
}

}  // namespace fake::model
