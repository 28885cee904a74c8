#pragma once

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <filesystem>
#include <optional>
#include <ov/models.hpp>
#include <string>
#include <support/error.hpp>
#include <vector>

// `ov board`: agile boards.
namespace commands::board {

// Load the active configuration, then run the chosen subcommand with it.
support::Status run(const cli::BoardCommands& commands, std::optional<std::filesystem::path> config_path,
                    std::optional<std::string> instance);

// `board list`: every board, as a table or with `--json` as a JSON array.
support::Status list(const cli::BoardListArgs& args, const ::config::Config& config);

// Print the boards as a "BOARD NAME" / "ID" table (its header alone when
// there are none).
void render_boards_table(const std::vector<ov::models::AgileBoard>& boards);

}  // namespace commands::board
