#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <support/error.hpp>

// `ov issue comment`: add a comment.
namespace commands::issue::comment {

support::Status run(cli::IssueCommentArgs args, const ::config::Config& config);

}  // namespace commands::issue::comment
