#include <commands/issue/envelope.hpp>

#include <runtime.hpp>
#include <support/output.hpp>

namespace commands::issue::envelope {

void print(std::string_view subject_key, nlohmann::ordered_json subject, std::string_view action,
           std::initializer_list<Member> members, bool dry_run) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out[std::string(subject_key)] = std::move(subject);
    out["action"] = std::string(action);
    for (const Member& member : members) {
        out[std::string(member.first)] = member.second;
    }
    out["dry_run"] = dry_run;
    out["ok"] = true;
    support::output::print_json(out);
}

void print_status(bool dry_run, const std::string& dry_run_line, const std::string& done_line) {
    if (!runtime::is_quiet()) {
        support::output::println(dry_run ? dry_run_line : done_line);
    }
}

}  // namespace commands::issue::envelope
