#include <commands/config/set.hpp>

#include <fmt/format.h>

#include <support/output.hpp>

namespace commands::config::set {

support::Status run(const cli::ConfigSetArgs& args, ::config::Config config,
                    const ::config::ConfigSource& source) {
    OV_TRY(config.set_value(args.key, args.value));
    OV_TRY(config.save_to(source));
    support::output::println(fmt::format("Set {} in {}", args.key, source.label()));
    return {};
}

}  // namespace commands::config::set
