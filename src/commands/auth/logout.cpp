#include <commands/auth/logout.hpp>

#include <fmt/format.h>

#include <commands/outcome.hpp>
#include <config/instances.hpp>
#include <runtime.hpp>
#include <support/fs.hpp>
#include <support/output.hpp>
#include <support/platform/file.hpp>

namespace commands::auth::logout {
namespace {

support::Status clear_default_pointer(const ::config::instances::Instances& store, const std::string& name) {
    const std::filesystem::path path = store.default_pointer_path();
    if (!support::fs::metadata_readable(path)) {
        return {};
    }
    const support::Status removed = support::platform::remove_file(path);
    if (removed) {
        return {};
    }
    return std::unexpected(support::make_error(fmt::format(
        "instance '{}' removed but failed to clear default pointer: {}", name, removed.error().message())));
}

}  // namespace

support::Status run(const cli::AuthLogoutArgs& args) {
    OV_TRY_ASSIGN(const auto store, ::config::instances::Instances::on_disk());
    std::string name;
    if (args.name) {
        name = *args.name;
    } else {
        OV_TRY_ASSIGN(auto pointer, store.read_default_pointer());
        if (!pointer) {
            return std::unexpected(support::make_error(
                "no instance name supplied and no default set; pass a name or run `ov auth list`"));
        }
        name = std::move(*pointer);
    }
    if (!store.instance_exists(name)) {
        return std::unexpected(::config::instances::instance_does_not_exist(name));
    }
    OV_TRY_ASSIGN(const auto pointer, store.read_default_pointer());
    const bool is_default = pointer && *pointer == name;
    if (is_default && !args.force) {
        return std::unexpected(support::make_error(fmt::format(
            "'{}' is the default instance; switch the default with `ov auth use <other>` first or pass "
            "`--force`",
            name)));
    }
    if (runtime::is_dry_run()) {
        outcome::print_dry_run(fmt::format("delete {}{}", support::fs::utf8_of(store.instance_path(name)),
                                           is_default ? " and clear the default pointer" : ""));
        return {};
    }
    OV_TRY(store.delete_instance(name));
    if (is_default) {
        OV_TRY(clear_default_pointer(store, name));
    }
    outcome::print_line(fmt::format("Removed instance '{}'.", name));
    if (is_default) {
        outcome::print_line("(Was the default; no instance is currently default.)");
    }
    return {};
}

}  // namespace commands::auth::logout
