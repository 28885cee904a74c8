#include <commands/issue/shared.hpp>

#include <nlohmann/json.hpp>

#include <runtime.hpp>
#include <support/output.hpp>
#include <support/output_json.hpp>

namespace commands::issue {

void print_status(std::string_view line) {
    if (!runtime::is_quiet()) {
        support::output::println(line);
    }
}

void print_dry_run(std::string_view what) {
    print_status(std::string("DRY-RUN: would ") + std::string(what));
}

std::string join_words(std::span<const std::string> words) {
    std::string joined;
    for (std::size_t n = 0; n < words.size(); ++n) {
        if (n != 0) {
            joined.push_back(' ');
        }
        joined += words[n];
    }
    return joined;
}

nlohmann::ordered_json outcome_envelope(std::string_view issue_id, std::string_view action,
                                        const nlohmann::ordered_json& payload, bool dry_run) {
    return outcome_envelope("issue", std::string(issue_id), action, payload, dry_run);
}

nlohmann::ordered_json outcome_envelope(std::string_view subject_key, nlohmann::ordered_json subject,
                                        std::string_view action, const nlohmann::ordered_json& payload,
                                        bool dry_run) {
    nlohmann::ordered_json envelope = nlohmann::ordered_json::object();
    envelope[std::string(subject_key)] = std::move(subject);
    envelope["action"] = std::string(action);
    for (const auto& [key, value] : payload.items()) {
        envelope[key] = value;
    }
    envelope["dry_run"] = dry_run;
    envelope["ok"] = true;
    return envelope;
}

void print_outcome(bool json, const nlohmann::ordered_json& envelope, std::string_view line) {
    if (json) {
        support::output::print_json(envelope);
        return;
    }
    print_status(line);
}

}  // namespace commands::issue
