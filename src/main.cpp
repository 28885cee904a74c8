#include <exception>
#include <string>

#include <cli/cli.hpp>
#include <commands/mod.hpp>
#include <runtime.hpp>
#include <support/error_report.hpp>
#include <support/fatal.hpp>
#include <support/log.hpp>
#include <support/output.hpp>
#include <support/platform/startup.hpp>

namespace {

int run(int argc, char** argv) {
    cli::Cli cli = cli::Cli::parse(argc, argv);
    support::log::init_tracing(cli.verbose);
    runtime::install(cli.quiet, cli.dry_run);
    const support::Status result = commands::dispatch(std::move(cli));
    if (!result) {
        support::output::eprint(support::error_report(result.error()));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Every failed write must show up as such: a closed pipe on standard
    // error is ignored, one on standard output ends the process quietly
    // only once the output module has seen it (support/output.cpp).
    support::platform::prepare_standard_streams();
    support::platform::remove_moved_aside_executable();
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        support::fatal(std::string("internal failure: ") + error.what());
    } catch (...) {
        support::fatal("internal failure: unknown exception");
    }
}
