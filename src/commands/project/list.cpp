#include <commands/context.hpp>
#include <commands/project/mod.hpp>
#include <commands/render.hpp>
#include <ov/api.hpp>
#include <support/output.hpp>
#include <support/table.hpp>

namespace commands::project {

support::Status run(const cli::ProjectListArgs& args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY_ASSIGN(const auto projects,
                  support::with_context(ov::api::list_projects(client), "list projects"));
    if (print_json_or_empty(args.json, projects, "No projects.")) {
        return {};
    }
    support::table::Table table{{"SHORT NAME", "NAME", "LEADER", "ARCHIVED", "DESCRIPTION", "ID"}, {}};
    for (const ov::models::Project& project : projects) {
        table.rows.push_back({project.shortName, project.name, leader_display(project.leader),
                              project.archived ? "yes" : "", project.description, project.id});
    }
    support::output::print_table(table);
    return {};
}

}  // namespace commands::project
