#include <fmt/format.h>

#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/work/list.hpp>
#include <ov/api.hpp>
#include <ov/output.hpp>
#include <support/output.hpp>
#include <support/table.hpp>

namespace commands::work::list {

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
        table.rows.push_back({item.id, ov::output::format_millis(item.date),
                              ov::output::work_duration(item.duration), ov::output::author_name(item.author),
                              item.text});
    }
    support::output::print_table(table);
    return {};
}

}  // namespace commands::work::list
