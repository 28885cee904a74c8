#include <commands/auth/use_cmd.hpp>

#include <fmt/format.h>

#include <commands/outcome.hpp>
#include <config/instances.hpp>
#include <runtime.hpp>
#include <support/fs.hpp>

namespace commands::auth::use_cmd {

support::Status run(const cli::AuthUseArgs& args) {
    OV_TRY_ASSIGN(const auto store, ::config::instances::Instances::on_disk());
    // Existence comes first, so a missing instance is reported as missing
    // whatever its name looks like.
    if (!store.instance_exists(args.name)) {
        return std::unexpected(support::make_error(fmt::format(
            "instance '{}' does not exist; run `ov auth login --base-url <url>` first or `ov auth list` "
            "to see what's available",
            args.name)));
    }
    if (runtime::is_dry_run()) {
        outcome::print_dry_run(fmt::format("set default instance to '{}' (write {})", args.name,
                                           support::fs::utf8_of(store.default_pointer_path())));
        return {};
    }
    OV_TRY(store.write_default_pointer(args.name));
    outcome::print_line(fmt::format("Default instance is now '{}'.", args.name));
    return {};
}

}  // namespace commands::auth::use_cmd
