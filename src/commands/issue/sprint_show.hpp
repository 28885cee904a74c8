#pragma once

#include <string_view>
#include <vector>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <ov/models.hpp>
#include <support/error.hpp>

// `ov issue sprint show`: an issue's sprints.
namespace commands::issue::sprint_show {

support::Status run(cli::IssueSprintShowArgs args, const ::config::Config& config);

// Print "Sprints for issue '{id}':", then "  (none)" or one line per sprint:
// "* {name} [current]" for a current one, "  {name}" for the others.
void render(std::string_view issue_id, const std::vector<ov::models::Sprint>& sprints);

}  // namespace commands::issue::sprint_show
