#include <fmt/format.h>

#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/work/list.hpp>
#include <limits>
#include <ov/api.hpp>
#include <ov/duration.hpp>
#include <ov/output.hpp>
#include <support/output.hpp>
#include <support/table.hpp>

namespace commands::work::list {
namespace {

// The tracker's own text when it has one, else the minutes in the house form.
std::string duration_cell(const ov::models::WorkDuration& duration) {
    if (!duration.presentation.empty()) {
        return duration.presentation;
    }
    if (duration.minutes < 1) {
        return {};
    }
    constexpr std::uint64_t k_max_minutes = std::numeric_limits<std::uint64_t>::max() / 60;
    const auto minutes = std::min(static_cast<std::uint64_t>(duration.minutes), k_max_minutes);
    return ov::duration::humanize_duration(ov::duration::Seconds(minutes * 60));
}

}  // namespace

support::Status run(const cli::WorkListArgs& args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_issue_id(args.issue_id));
    OV_TRY_ASSIGN(const auto items,
                  support::with_context(ov::api::list_work_items(client, args.issue_id), "list work items"));
    if (args.json) {
        support::output::println_raw(ov::models::to_json_text(items));
        return {};
    }
    if (items.empty()) {
        support::output::println(fmt::format("No work items on {}.", args.issue_id));
        return {};
    }
    support::table::Table table{{"ID", "DATE", "DURATION", "AUTHOR", "TEXT"}, {}};
    for (const ov::models::WorkItemFull& item : items) {
        table.rows.push_back({item.id, ov::output::format_millis(item.date), duration_cell(item.duration),
                              ov::output::author_name(item.author), item.text});
    }
    support::output::print_table(table);
    return {};
}

}  // namespace commands::work::list
