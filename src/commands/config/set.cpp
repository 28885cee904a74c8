#include <commands/config/set.hpp>

#include <fmt/format.h>

#include <support/output.hpp>

namespace commands::config::set {

support::Status run(const cli::ConfigSetArgs& args, const std::optional<std::filesystem::path>& config_path,
                    const std::optional<std::string>& instance) {
    // Read, changed and written under the lock of the file's changes, so
    // that a change another run makes meanwhile is kept.
    OV_TRY_ASSIGN(const auto source,
                  ::config::Config::update_active(config_path, instance, [&](::config::Config& config) {
                      return config.set_value(args.key, args.value);
                  }));
    support::output::println(fmt::format("Set {} in {}", args.key, source.label()));
    return {};
}

}  // namespace commands::config::set
