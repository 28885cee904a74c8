#pragma once

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <ov/models.hpp>
#include <support/error.hpp>
#include <vector>

// `ov board`: agile boards.
namespace commands::board {

// `board list`: every board, as a table or with `--json` as a JSON array.
support::Status run(const cli::BoardListArgs& args, const ::config::Config& config);

// Print the boards as a "BOARD NAME" / "ID" table (its header alone when
// there are none).
void render_boards_table(const std::vector<ov::models::AgileBoard>& boards);

}  // namespace commands::board
