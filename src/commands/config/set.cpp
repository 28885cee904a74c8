#include <commands/config/set.hpp>

#include <fmt/format.h>

#include <support/output.hpp>

namespace commands::config::set {

support::Status run(const cli::ConfigSetArgs& args, const ::config::ConfigSource& source) {
    // The file is read again under the lock of its changes, so that another
    // run's change made since it was loaded is kept.
    OV_TRY(::config::Config::update(
        source, [&](::config::Config& config) { return config.set_value(args.key, args.value); }));
    support::output::println(fmt::format("Set {} in {}", args.key, source.label()));
    return {};
}

}  // namespace commands::config::set
