#include <fmt/format.h>

#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/project/mod.hpp>
#include <commands/render.hpp>
#include <ov/api.hpp>
#include <support/output.hpp>

namespace commands::project {

support::Status run(const cli::ProjectShowArgs& args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_id(args.short_name, IdRole::project));
    // The endpoint's own message ("project '…' not found") says it all.
    OV_TRY_ASSIGN(const auto project, ov::api::get_project(client, args.short_name));
    if (args.json) {
        print_records_json(project);
        return {};
    }
    support::output::print(
        fmt::format("short name:  {}\n"
                    "name:        {}\n"
                    "id:          {}\n"
                    "archived:    {}\n"
                    "leader:      {}\n"
                    "description: {}\n",
                    project.shortName, project.name, project.id, project.archived ? "yes" : "no",
                    leader_display(project.leader), project.description));
    return {};
}

}  // namespace commands::project
