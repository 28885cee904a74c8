#pragma once

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <optional>
#include <ov/models.hpp>
#include <string>
#include <support/error.hpp>
#include <vector>

// `ov sprint`: a board's sprints.
namespace commands::sprint {

// `sprint list`: the chosen board's sprints in the tracker's order.
support::Status run(const cli::SprintListArgs& args, const ::config::Config& config);
// `sprint current`: the chosen board's current sprint.
support::Status run(const cli::SprintCurrentArgs& args, const ::config::Config& config);

// The board to work on: `board` exactly as typed when it is not blank, else
// the configured board, else the error "no board specified: pass --board
// <name> or set `config set board <name>`".
support::Result<std::string> resolve_board(const ::config::Config& config,
                                           const std::optional<std::string>& board);

// Print "Sprints in board '{board}':" and one line per sprint, "* {name}
// [current]" for every sprint marked current and "  {name}" for the others.
void render_sprint_list(std::string_view board, const std::vector<ov::models::Sprint>& sprints);

}  // namespace commands::sprint
