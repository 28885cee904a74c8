#pragma once

#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <ov/client.hpp>
#include <support/error.hpp>

// `ov issue sprint set`: move issues into a sprint.
namespace commands::issue::sprint_set {

support::Status run(cli::IssueSprintSetArgs args, const ::config::Config& config);

// The board to use: `board` as typed when it is not blank, else the
// configured board, else "no board specified: ...".
support::Result<std::string> pick_board(const ::config::Config& config,
                                        const std::optional<std::string>& board);

// The sprint to use: `sprint` as typed when it is not blank, else the
// configured default sprint, else the board's current sprint read from the
// tracker ("could not determine current sprint ..." when it has none).
support::Result<std::string> resolve_sprint(const ov::client::Client& client, const ::config::Config& config,
                                            const std::string& board,
                                            const std::optional<std::string>& sprint);

}  // namespace commands::issue::sprint_set
