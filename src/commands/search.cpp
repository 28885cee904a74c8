#include <fmt/format.h>
#include <fmt/ranges.h>

#include <commands/context.hpp>
#include <commands/search.hpp>
#include <ov/api.hpp>
#include <ov/issue_models.hpp>
#include <ov/listed_issue.hpp>
#include <support/output.hpp>
#include <support/output_json.hpp>

namespace commands::search {

support::Status run(const cli::SearchArgs& args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));

    // The words go to the tracker as typed: neither trimmed nor quoted.
    const std::string query = fmt::format("{}", fmt::join(args.query, " "));
    // Only the JSON form writes the custom fields out.
    const auto values = args.json ? ov::api::FieldValues::keep : ov::api::FieldValues::drop;
    // Without --top every page is read: the tracker's own default page would
    // silently cut the result short.
    OV_TRY_ASSIGN(
        const auto issues,
        support::with_context(
            args.top ? ov::api::fetch_listed_issues_page(client, query, args.top, std::nullopt, values)
                     : ov::api::fetch_listed_issues_all(client, query, ov::api::k_page_size, 0, values),
            "search"));

    if (args.json) {
        support::output::print_json_array(
            issues.size(), [&](support::json::Writer& writer, std::size_t index) {
                support::json::write(writer, ov::models::to_issue(issues[index]));
            });
        return {};
    }
    if (issues.empty()) {
        support::output::println(fmt::format("No issues match `{}`.", query));
        return {};
    }
    for (const ov::models::ListedIssue& issue : issues) {
        support::output::println(fmt::format("{}\t{}", issue.idReadable(), issue.summary()));
    }
    return {};
}

}  // namespace commands::search
