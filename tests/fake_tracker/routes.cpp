// The tracker's REST endpoints over the model.

#include <algorithm>
#include <fake_tracker/routes.hpp>

namespace fake::routes {

namespace {

using model::FieldKind;
using model::FieldSetting;
using model::Issue;
using model::Model;

constexpr std::string_view k_json_type = "application/json;charset=UTF-8";

struct Failure {
    int status;
    std::string description;
};

Reply error_reply(int status, std::string description) {
    std::string error = status == 400   ? "bad_request"
                        : status == 401 ? "Unauthorized"
                        : status == 403 ? "Forbidden"
                        : status == 404 ? "Not Found"
                        : status == 405 ? "Method Not Allowed"
                                        : "error";
    return {status, Json{{"error", error}, {"error_description", std::move(description)}}.dump(),
            std::string(k_json_type)};
}

Reply not_found(std::string_view what, std::string_view id) {
    return error_reply(404, std::string(what) + " with id " + std::string(id) + " not found");
}

std::optional<std::string> param(const Context& ctx, std::string_view name) {
    for (const auto& [key, value] : ctx.params) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

std::vector<model::FieldSpec> projection(const Context& ctx) {
    auto fields = param(ctx, "fields");
    return fields ? model::parse_fields(*fields) : std::vector<model::FieldSpec>{};
}

Reply json_reply(const Json& doc, const Context& ctx) {
    return {200, model::project_fields(doc, projection(ctx)).dump(), std::string(k_json_type)};
}

std::optional<std::int64_t> integer_param(const Context& ctx, std::string_view name, bool& bad) {
    auto text = param(ctx, name);
    if (!text) {
        return std::nullopt;
    }
    try {
        std::size_t used = 0;
        auto value = std::stoll(*text, &used);
        if (used == text->size()) {
            return value;
        }
    } catch (const std::exception&) {
    }
    bad = true;
    return std::nullopt;
}

// The first and one-past-last index of the page that $skip and $top select
// out of `total` items; nothing when they are malformed.
std::optional<std::pair<std::size_t, std::size_t>> page_range(const Context& ctx, std::size_t total) {
    bool bad = false;
    auto skip = integer_param(ctx, "$skip", bad).value_or(0);
    auto top = integer_param(ctx, "$top", bad).value_or(ctx.default_top);
    if (bad || skip < 0) {
        return std::nullopt;
    }
    if (ctx.ignore_skip) {
        skip = 0;
    }
    if (ctx.skip_as) {
        skip = std::max<std::int64_t>(0, ctx.skip_as(skip));
    }
    auto first = std::min(total, static_cast<std::size_t>(skip));
    auto last = top < 0 ? total : std::min(total, first + static_cast<std::size_t>(top));
    return std::pair{first, last};
}

Reply bad_paging() { return error_reply(400, "$top and $skip must be integers"); }

Reply collection_reply(const Json& docs, const Context& ctx) {
    auto range = page_range(ctx, docs.size());
    if (!range) {
        return bad_paging();
    }
    Json page = Json::array();
    for (auto n = range->first; n < range->second; ++n) {
        page.push_back(docs[n]);
    }
    return json_reply(page, ctx);
}

// The documents of `items`, as a collection answer.
template <class Items, class Doc>
Reply list_reply(const Items& items, Doc doc, const Context& ctx) {
    Json docs = Json::array();
    for (const auto& item : items) {
        docs.push_back(doc(item));
    }
    return collection_reply(docs, ctx);
}

std::optional<Json> body_object(const Context& ctx) {
    try {
        auto parsed = Json::parse(ctx.body);
        if (parsed.is_object()) {
            return parsed;
        }
    } catch (const Json::exception&) {
    }
    return std::nullopt;
}

Reply invalid_body() { return error_reply(400, "Request body must be a JSON object"); }

const Json* member(const Json& object, std::string_view key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> text_of(const Json* value, std::string_view key) {
    if (value == nullptr || !value->is_object()) {
        return std::nullopt;
    }
    const auto* inner = member(*value, key);
    if (inner == nullptr || !inner->is_string()) {
        return std::nullopt;
    }
    return inner->get<std::string>();
}

// Store one custom-field value of a request body into `issue`.
std::optional<Failure> put_custom_field(Model& model, Issue& issue, const Json& field) {
    auto name = field.is_object() && field.contains("name") && field["name"].is_string()
                    ? field["name"].get<std::string>()
                    : std::string();
    const auto* setting = model.field(issue, name);
    if (setting == nullptr) {
        return Failure{400, "Unknown custom field: " + name};
    }
    if (const auto* type = member(field, "$type"); type != nullptr) {
        if (!type->is_string() || !model::accepts_issue_field_type(*setting, type->get<std::string>())) {
            return Failure{400, "Incompatible field type: " + type->dump() +
                                    " cannot be used for the field " + setting->name + " of project " +
                                    issue.project};
        }
    }
    const Json* value = member(field, "value");
    if (value == nullptr || value->is_null()) {
        model::set_field(model, issue, setting->name, nullptr);
        return std::nullopt;
    }
    switch (setting->kind) {
        case FieldKind::state:
        case FieldKind::enumeration: {
            auto wanted = text_of(value, "name");
            auto wanted_id = text_of(value, "id");
            for (const auto& v : setting->values) {
                if ((wanted && v.name == *wanted) || (wanted_id && v.id == *wanted_id)) {
                    model::set_field(model, issue, setting->name, v.name);
                    return std::nullopt;
                }
            }
            return Failure{400, "Unknown value " + value->dump() + " for the field " + setting->name};
        }
        case FieldKind::user: {
            auto login = text_of(value, "login");
            auto id = text_of(value, "id");
            for (const auto& user : model.users) {
                if ((login && user.login == *login) || (id && user.id == *id)) {
                    model::set_field(model, issue, setting->name, user.login);
                    return std::nullopt;
                }
            }
            return Failure{400, "Unknown user " + value->dump() + " for the field " + setting->name};
        }
        case FieldKind::period: {
            std::optional<std::int64_t> minutes;
            if (const auto* m = value->is_object() ? member(*value, "minutes") : nullptr;
                m != nullptr && m->is_number_integer()) {
                minutes = m->get<std::int64_t>();
            } else if (auto presentation = text_of(value, "presentation")) {
                minutes = model::parse_period(*presentation);
            }
            if (!minutes || *minutes < 0) {
                return Failure{400,
                               "Invalid period value " + value->dump() + " for the field " + setting->name};
            }
            model::set_field(model, issue, setting->name, *minutes);
            return std::nullopt;
        }
        default: {
            auto text =
                value->is_string() ? std::optional(value->get<std::string>()) : text_of(value, "text");
            if (!text) {
                return Failure{400, "Invalid value " + value->dump() + " for the field " + setting->name};
            }
            model::set_field(model, issue, setting->name, *text);
            return std::nullopt;
        }
    }
}

std::optional<Failure> put_custom_fields(Model& model, Issue& issue, const Json& body) {
    const auto* fields = member(body, "customFields");
    if (fields == nullptr || fields->is_null()) {
        return std::nullopt;
    }
    if (!fields->is_array()) {
        return Failure{400, "customFields must be an array"};
    }
    for (const auto& field : *fields) {
        if (auto failure = put_custom_field(model, issue, field)) {
            return failure;
        }
    }
    return std::nullopt;
}

// The summary and description members of a create or update body.
std::optional<Failure> put_texts(Issue& issue, const Json& body) {
    if (const auto* summary = member(body, "summary"); summary != nullptr) {
        if (!summary->is_string()) {
            return Failure{400, "summary must be a string"};
        }
        issue.summary = summary->get<std::string>();
    }
    if (const auto* description = member(body, "description"); description != nullptr) {
        if (description->is_null()) {
            issue.description.reset();
        } else if (description->is_string()) {
            issue.description = description->get<std::string>();
        } else {
            return Failure{400, "description must be a string"};
        }
    }
    return std::nullopt;
}

Reply failure_reply(const Failure& failure) { return error_reply(failure.status, failure.description); }

Reply create_issue(Model& model, const Context& ctx) {
    auto body = body_object(ctx);
    if (!body) {
        return invalid_body();
    }
    const auto* project_ref = member(*body, "project");
    auto project_id = text_of(project_ref, "id");
    if (!project_id) {
        project_id = text_of(project_ref, "shortName");
    }
    const auto* project = project_id ? model.project(*project_id) : nullptr;
    if (project == nullptr) {
        return error_reply(
            400, "Project is required: " + (project_ref ? project_ref->dump() : std::string("none")));
    }
    Issue issue;
    issue.project = project->short_name;
    for (const auto& other : model.issues) {
        if (other.project == issue.project) {
            issue.number = std::max(issue.number, other.number);
        }
    }
    issue.number += 1;
    issue.id_readable = project->short_name + "-" + std::to_string(issue.number);
    issue.id = model.make_id("2");
    issue.created = issue.updated = model.now();
    issue.reporter = ctx.me->login;
    for (const auto& setting : project->fields) {
        issue.fields[setting.name] = nullptr;
        if (model::iequals(setting.name, "State") && !setting.values.empty()) {
            issue.fields[setting.name] = setting.values.front().name;
        }
    }
    if (auto failure = put_texts(issue, *body)) {
        return failure_reply(*failure);
    }
    if (issue.summary.find_first_not_of(" \t\r\n") == std::string::npos) {
        return error_reply(400, "Summary is required");
    }
    if (auto failure = put_custom_fields(model, issue, *body)) {
        return failure_reply(*failure);
    }
    model.issues.push_back(issue);
    return json_reply(model::issue_doc(model, model.issues.back()), ctx);
}

Reply update_issue(Model& model, Issue& issue, const Context& ctx) {
    auto body = body_object(ctx);
    if (!body) {
        return invalid_body();
    }
    Issue changed = issue;
    if (auto failure = put_texts(changed, *body)) {
        return failure_reply(*failure);
    }
    if (auto failure = put_custom_fields(model, changed, *body)) {
        return failure_reply(*failure);
    }
    if (changed.summary.find_first_not_of(" \t\r\n") == std::string::npos) {
        return error_reply(400, "Summary is required");
    }
    changed.updated = model.now();
    issue = std::move(changed);
    return json_reply(model::issue_doc(model, issue), ctx);
}

Reply empty_reply() { return {200, "", std::string(k_json_type)}; }

Reply delete_issue(Model& model, const Issue& issue) {
    auto id = issue.id;
    std::erase_if(model.links, [&](const model::Link& l) { return l.source == id || l.target == id; });
    std::erase_if(model.issues, [&](const Issue& i) { return i.id == id; });
    return empty_reply();
}

Reply add_comment(Model& model, Issue& issue, const Context& ctx) {
    auto body = body_object(ctx);
    if (!body) {
        return invalid_body();
    }
    const auto* text = member(*body, "text");
    if (text == nullptr || !text->is_string() ||
        text->get<std::string>().find_first_not_of(" \t\r\n") == std::string::npos) {
        return error_reply(400, "Comment text is empty");
    }
    auto now = model.now();
    issue.comments.push_back({model.make_id("4"), text->get<std::string>(), ctx.me->login, now, now});
    issue.updated = now;
    return json_reply(model::comment_doc(model, issue, issue.comments.back()), ctx);
}

Reply add_work_item(Model& model, Issue& issue, const Context& ctx) {
    auto body = body_object(ctx);
    if (!body) {
        return invalid_body();
    }
    const auto* duration = member(*body, "duration");
    std::optional<std::int64_t> minutes;
    if (duration != nullptr && duration->is_object()) {
        if (const auto* m = member(*duration, "minutes"); m != nullptr && m->is_number_integer()) {
            minutes = m->get<std::int64_t>();
        } else if (auto presentation = text_of(duration, "presentation")) {
            minutes = model::parse_period(*presentation);
        }
    }
    if (!minutes || *minutes <= 0) {
        return error_reply(400, "Invalid duration: " + (duration ? duration->dump() : std::string("none")));
    }
    model::WorkItem item;
    item.id = model.make_id("115");
    item.minutes = *minutes;
    item.author = ctx.me->login;
    if (auto login = text_of(member(*body, "author"), "login"); login && model.user(*login) != nullptr) {
        item.author = *login;
    }
    if (const auto* text = member(*body, "text"); text != nullptr && text->is_string()) {
        item.text = text->get<std::string>();
    }
    item.created = model.now();
    constexpr std::int64_t k_day_ms = 86'400'000;
    item.date = item.created - item.created % k_day_ms;
    if (const auto* date = member(*body, "date"); date != nullptr && date->is_number_integer()) {
        item.date = date->get<std::int64_t>();
    }
    issue.work_items.push_back(item);
    model::recompute_spent_time(model, issue);
    return json_reply(model::work_item_doc(model, issue, issue.work_items.back()), ctx);
}

Reply upload_attachments(Model& model, Issue& issue, const Context& ctx) {
    if (ctx.files.empty()) {
        return error_reply(400, "No file in the request");
    }
    Json created = Json::array();
    for (const auto& part : ctx.files) {
        model::Attachment attachment;
        attachment.id = model.make_id("8");
        attachment.name = part.filename.empty() ? part.name : part.filename;
        attachment.content = part.content;
        attachment.mime_type = part.content_type.empty() || part.content_type == "application/octet-stream"
                                   ? model::attachment_mime_type(attachment.name)
                                   : part.content_type;
        attachment.author = ctx.me->login;
        attachment.created = model.now();
        attachment.sign = model::make_attachment_sign(attachment.id);
        issue.attachments.push_back(attachment);
        created.push_back(model::attachment_doc(model, issue, issue.attachments.back()));
    }
    issue.updated = model.now();
    return json_reply(created, ctx);
}

Reply apply_commands(Model& model, const Context& ctx) {
    auto body = body_object(ctx);
    if (!body) {
        return invalid_body();
    }
    const auto* query = member(*body, "query");
    const auto* issues = member(*body, "issues");
    if (query == nullptr || !query->is_string() || issues == nullptr || !issues->is_array() ||
        issues->empty()) {
        return error_reply(400, "A command needs \"query\" and a non-empty \"issues\" list");
    }
    std::vector<std::string> ids;
    Json refs = Json::array();
    for (const auto& ref : *issues) {
        auto id = text_of(&ref, "idReadable");
        if (!id) {
            id = text_of(&ref, "id");
        }
        const auto* issue = id ? model.issue(*id) : nullptr;
        if (issue == nullptr) {
            return not_found("Issue", id.value_or(ref.dump()));
        }
        ids.push_back(issue->id);
        refs.push_back(model::issue_ref_doc(*issue));
    }
    if (auto error = model::apply_command(model, query->get<std::string>(), ids, *ctx.me)) {
        return error_reply(400, *error);
    }
    return json_reply(Json{{"query", *query}, {"issues", refs}, {"$type", "CommandList"}}, ctx);
}

Reply method_not_allowed() { return error_reply(405, "Method not allowed"); }

// A list of an issue's records (comments, work items, attachments) and its
// members: segments[id_at] is the record's id.
template <class Item, class Doc, class Add>
Reply item_routes(Model& model, Issue& issue, const Context& ctx, std::vector<Item>& items, std::size_t id_at,
                  std::string_view what, Doc doc, Add add) {
    const auto& s = ctx.segments;
    if (s.size() == id_at) {
        if (ctx.method == "GET") {
            return list_reply(
                items, [&](const Item& item) { return doc(model, issue, item); }, ctx);
        }
        return ctx.method == "POST" ? add(model, issue, ctx) : method_not_allowed();
    }
    if (s.size() != id_at + 1) {
        return error_reply(404, "No such resource: " + ctx.path);
    }
    auto it = std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.id == s[id_at]; });
    if (it == items.end()) {
        return not_found(what, s[id_at]);
    }
    if (ctx.method == "GET") {
        return json_reply(doc(model, issue, *it), ctx);
    }
    if (ctx.method == "DELETE") {
        items.erase(it);
        model::recompute_spent_time(model, issue);
        return empty_reply();
    }
    return method_not_allowed();
}

// /api/issues/{id}/...
Reply issue_routes(Model& model, const Context& ctx, Issue& issue) {
    const auto& s = ctx.segments;
    const auto& method = ctx.method;
    auto sub = s.size() > 3 ? s[3] : std::string();
    if (s.size() == 3) {
        if (method == "GET") {
            return json_reply(model::issue_doc(model, issue), ctx);
        }
        if (method == "POST") {
            return update_issue(model, issue, ctx);
        }
        if (method == "DELETE") {
            return delete_issue(model, issue);
        }
        return method_not_allowed();
    }
    if (sub == "sprints" && s.size() == 4) {
        return method == "GET" ? collection_reply(model::issue_sprints_doc(model, issue), ctx)
                               : method_not_allowed();
    }
    if (sub == "links" && s.size() == 4) {
        return method == "GET" ? collection_reply(model::link_groups_doc(model, issue), ctx)
                               : method_not_allowed();
    }
    if (sub == "tags" && s.size() == 4) {
        Json tags = model::issue_doc(model, issue)["tags"];
        return method == "GET" ? collection_reply(tags, ctx) : method_not_allowed();
    }
    if (sub == "comments") {
        return item_routes(model, issue, ctx, issue.comments, 4, "Comment", model::comment_doc, add_comment);
    }
    if (sub == "timeTracking" && s.size() >= 5 && s[4] == "workItems") {
        return item_routes(model, issue, ctx, issue.work_items, 5, "Work item", model::work_item_doc,
                           add_work_item);
    }
    if (sub == "attachments") {
        return item_routes(model, issue, ctx, issue.attachments, 4, "Attachment", model::attachment_doc,
                           upload_attachments);
    }
    return error_reply(404, "No such resource: " + ctx.path);
}

Reply user_routes(Model& model, const Context& ctx) {
    const auto& s = ctx.segments;
    if (ctx.method != "GET") {
        return method_not_allowed();
    }
    if (s.size() == 2) {
        auto query = model::lower(param(ctx, "query").value_or(""));
        Json docs = Json::array();
        for (const auto& user : model.users) {
            auto text = model::lower(user.login + " " + user.full_name + " " + user.email);
            if (text.find(query) != std::string::npos) {
                docs.push_back(model::user_doc(user));
            }
        }
        return collection_reply(docs, ctx);
    }
    if (s.size() == 3) {
        if (s[2] == "me") {
            return json_reply(model::user_doc(*ctx.me), ctx);
        }
        for (const auto& user : model.users) {
            if (user.login == s[2] || user.id == s[2]) {
                return json_reply(model::user_doc(user), ctx);
            }
        }
        return not_found("User", s[2]);
    }
    return error_reply(404, "No such resource: " + ctx.path);
}

Reply project_routes(Model& model, const Context& ctx) {
    const auto& s = ctx.segments;  // api admin projects ...
    if (ctx.method != "GET") {
        return method_not_allowed();
    }
    if (s.size() == 3) {
        return list_reply(
            model.projects, [&](const model::Project& p) { return model::project_doc(model, p); }, ctx);
    }
    const auto* project = model.project(s[3]);
    if (project == nullptr) {
        return not_found("Project", s[3]);
    }
    if (s.size() == 4) {
        return json_reply(model::project_doc(model, *project), ctx);
    }
    if (s.size() == 5 && s[4] == "customFields") {
        return list_reply(project->fields, model::field_setting_doc, ctx);
    }
    return error_reply(404, "No such resource: " + ctx.path);
}

Reply board_routes(Model& model, const Context& ctx) {
    const auto& s = ctx.segments;  // api agiles ...
    if (ctx.method != "GET") {
        return method_not_allowed();
    }
    if (s.size() == 2) {
        return list_reply(
            model.boards, [&](const model::Board& b) { return model::board_doc(model, b); }, ctx);
    }
    auto* board = model.board(s[2]);
    if (board == nullptr) {
        return not_found("Agile", s[2]);
    }
    if (s.size() == 3) {
        return json_reply(model::board_doc(model, *board), ctx);
    }
    if (s[3] == "sprints" && s.size() == 4) {
        return list_reply(
            board->sprints, [&](const model::Sprint& sp) { return model::sprint_doc(*board, sp); }, ctx);
    }
    if (s[3] == "sprints" && s.size() == 5) {
        for (const auto& sprint : board->sprints) {
            if (sprint.id == s[4] || (s[4] == "current" && sprint.is_current)) {
                return json_reply(model::sprint_doc(*board, sprint), ctx);
            }
        }
        return not_found("Sprint", s[4]);
    }
    return error_reply(404, "No such resource: " + ctx.path);
}

}  // namespace

std::optional<Reply> download(const Model& model, const Context& ctx, bool authenticated) {
    const auto& s = ctx.segments;
    if (s.size() != 3 || s[0] != "api" || s[1] != "files") {
        return std::nullopt;
    }
    for (const auto& issue : model.issues) {
        for (const auto& attachment : issue.attachments) {
            if (attachment.id != s[2]) {
                continue;
            }
            if (!authenticated && param(ctx, "sign") != attachment.sign) {
                return std::nullopt;
            }
            return Reply{200, attachment.content, attachment.mime_type};
        }
    }
    return authenticated ? std::optional(not_found("File", s[2])) : std::nullopt;
}

Reply unauthorized() { return error_reply(401, "You are not logged in."); }
Reply forbidden() { return error_reply(403, "Your account is banned."); }

Reply route(Model& model, const Context& ctx) {
    const auto& s = ctx.segments;
    if (s.empty() || s[0] != "api" || s.size() < 2) {
        return error_reply(404, "No such resource: " + ctx.path);
    }
    if (s[1] == "users") {
        return user_routes(model, ctx);
    }
    if (s[1] == "admin" && s.size() >= 3 && s[2] == "projects") {
        return project_routes(model, ctx);
    }
    if (s[1] == "agiles") {
        return board_routes(model, ctx);
    }
    if (s[1] == "commands" && s.size() == 2) {
        return ctx.method == "POST" ? apply_commands(model, ctx) : method_not_allowed();
    }
    if (s[1] == "files") {
        if (auto reply = download(model, ctx, true)) {
            return *reply;
        }
    }
    if (s[1] == "issues") {
        if (s.size() == 2) {
            if (ctx.method == "GET") {
                // Only the page's issues are rendered: searches run over large generated sets.
                auto found = model::search(model, param(ctx, "query").value_or(""), *ctx.me);
                auto range = page_range(ctx, found.size());
                if (!range) {
                    return bad_paging();
                }
                Json page = Json::array();
                for (auto n = range->first; n < range->second; ++n) {
                    page.push_back(model::issue_doc(model, *found[n]));
                }
                return json_reply(page, ctx);
            }
            return ctx.method == "POST" ? create_issue(model, ctx) : method_not_allowed();
        }
        auto* issue = model.issue(s[2]);
        if (issue == nullptr) {
            return not_found("Issue", s[2]);
        }
        return issue_routes(model, ctx, *issue);
    }
    return error_reply(404, "No such resource: " + ctx.path);
}

}  // namespace fake::routes
