#include <commands/completions.hpp>
#include <support/args/completions.hpp>
#include <support/output.hpp>

namespace commands::completions {

support::Status run(const cli::CompletionsArgs& args) {
    support::output::print_raw(support::args::completion_script(args.shell, cli::Cli::command(), "ov"));
    return {};
}

}  // namespace commands::completions
