#include <fmt/format.h>

#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/project/mod.hpp>
#include <commands/render.hpp>
#include <ov/api.hpp>
#include <support/output.hpp>
#include <support/table.hpp>

namespace commands::project {

support::Status run(const cli::ProjectStatesArgs& args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_id(args.short_name, IdRole::project));
    OV_TRY_ASSIGN(const auto values,
                  support::with_context(ov::api::list_project_states(client, args.short_name),
                                        fmt::format("list states for {}", args.short_name)));
    if (print_json_or_empty(args.json, values,
                            fmt::format("No State values defined for {}.", args.short_name))) {
        return {};
    }
    support::table::Table table{{"STATE", "RESOLVED", "DESCRIPTION"}, {}};
    for (const ov::models::BundleValue& value : values) {
        table.rows.push_back({value.name, value.isResolved ? "yes" : "", value.description});
    }
    support::output::print_table(table);
    return {};
}

}  // namespace commands::project
