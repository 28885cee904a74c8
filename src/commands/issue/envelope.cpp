#include <commands/issue/envelope.hpp>

#include <nlohmann/json.hpp>

#include <commands/issue/shared.hpp>
#include <support/output.hpp>
#include <support/output_json.hpp>

namespace commands::issue::envelope {

void print(std::string_view subject_key, nlohmann::ordered_json subject, std::string_view action,
           std::initializer_list<Member> members, bool dry_run) {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    for (const Member& member : members) {
        payload[std::string(member.first)] = member.second;
    }
    support::output::print_json(outcome_envelope(subject_key, std::move(subject), action, payload, dry_run));
}

void print_status(bool dry_run, const std::string& dry_run_line, const std::string& done_line) {
    issue::print_status(dry_run ? dry_run_line : done_line);
}

}  // namespace commands::issue::envelope
