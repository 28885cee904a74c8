#include <commands/outcome.hpp>

#include <string>

#include <nlohmann/json.hpp>

#include <runtime.hpp>
#include <support/output.hpp>
#include <support/output_json.hpp>

namespace commands::outcome {

nlohmann::ordered_json envelope(std::string_view subject_key, nlohmann::ordered_json subject,
                                std::string_view action, std::initializer_list<Member> members,
                                bool dry_run) {
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document[std::string(subject_key)] = std::move(subject);
    document["action"] = std::string(action);
    for (const Member& member : members) {
        document[std::string(member.first)] = member.second;
    }
    document["dry_run"] = dry_run;
    document["ok"] = true;
    return document;
}

nlohmann::ordered_json envelope(std::string_view issue_id, std::string_view action,
                                std::initializer_list<Member> members, bool dry_run) {
    return envelope("issue", std::string(issue_id), action, members, dry_run);
}

void print_line(std::string_view line) {
    if (!runtime::is_quiet()) {
        support::output::println(line);
    }
}

void print_dry_run(std::string_view what) { print_line(std::string("DRY-RUN: would ") + std::string(what)); }

void print(bool json, const nlohmann::ordered_json& document, std::string_view line) {
    if (json) {
        support::output::print_json(document);
        return;
    }
    print_line(line);
}

}  // namespace commands::outcome
