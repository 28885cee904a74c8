#pragma once

#include <string_view>

#include <cli/cli.hpp>
#include <config/config.hpp>
#include <ov/models.hpp>
#include <support/error.hpp>

// `ov issue inspect`: everything about one issue.
namespace commands::issue::inspect {

support::Status run(cli::IssueInspectArgs args, const ::config::Config& config);

// Print the report: summary, description, the six well-known fields,
// sprints, the last five comments and work items, links, and the warnings of
// the sections that could not be read.
void render(const ov::models::IssueInspect& inspect);

// Print one line of the Fields section: "  {label:}" padded to 12, a space,
// and the value ("N/A" when it is empty).
void print_field(std::string_view label, std::string_view value);

}  // namespace commands::issue::inspect
