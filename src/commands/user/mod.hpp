#pragma once

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <ov/models.hpp>
#include <string>
#include <support/error.hpp>

// `ov user`: tracker users.
namespace commands::user {

// `user me`: the user the token authenticates as.
support::Status run(const cli::UserMeArgs& args, const ::config::Config& config);
// `user list`: at most `--top` users matching `--query`.
support::Status run(const cli::UserListArgs& args, const ::config::Config& config);
// `user show`: one user by login, one field a line.
support::Status run(const cli::UserShowArgs& args, const ::config::Config& config);

// Print "{login} ({fullName})", or the login alone when the full name is empty.
void print_user_line(const ov::models::User& user);

}  // namespace commands::user
