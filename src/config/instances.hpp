#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <config/config.hpp>
#include <support/error.hpp>

// The instance store: one configuration file per named tracker instance in
// the application directory, and a pointer file naming the default one.
namespace config::instances {

// The content of the default pointer file "config.yml".
struct DefaultPointer {
    std::string default_;  // the default instance's name (`default` is taken by the language)
};

// The pointer read from the text of "config.yml".
support::Result<DefaultPointer> parse_default_pointer(std::string_view text);
// The text of "config.yml" naming `name`.
support::Result<std::string> serialize_default_pointer(const DefaultPointer& pointer);

// The store over one application directory. Nothing is cached: every
// operation goes to the file system.
struct Instances {
    std::filesystem::path dir;

    // The store under the configuration home: `xdg_config_home()/orvanta`.
    static support::Result<Instances> on_disk();

    // "config-{name}.yml" in the directory; the name is not validated.
    std::filesystem::path instance_path(std::string_view name) const;
    // Whether the metadata of the instance file can be read.
    bool instance_exists(std::string_view name) const;
    // "config.yml" in the directory.
    std::filesystem::path default_pointer_path() const;

    // The trimmed name in "config.yml"; nullopt when there is no such file, or
    // it is blank, or names nobody.
    support::Result<std::optional<std::string>> read_default_pointer() const;
    // Make `name` (which must be a valid instance name) the default.
    support::Status write_default_pointer(std::string_view name) const;

    // The instance names, in ascending byte order; empty without a directory.
    support::Result<std::vector<std::string>> list() const;
    // Remove the instance's file (the store's `delete`; the pointer is left alone).
    support::Status delete_instance(std::string_view name) const;

    // The active instance's name: the non-blank `flag`, else a non-blank
    // ORVANTA_INSTANCE, else the default pointer, all trimmed. Without any
    // of them: "no default instance; the instances are '{a}', '{b}'. Run
    // `ov auth use <name>` to make one of them the default." when the store
    // has instances, else "no instance configured. Run `ov auth login
    // --base-url <url>` to create one.".
    support::Result<std::string> resolve(const std::optional<std::string>& flag) const;
    support::Result<std::string> resolve(const std::optional<std::string>& flag, const EnvLookup& env) const;
};

// The error "instance '{name}' does not exist".
support::Error instance_does_not_exist(std::string_view name);

// Succeed when `name` is a lowercase ASCII letter followed by lowercase ASCII
// letters, digits and '-'.
support::Status validate_instance_name(std::string_view name);

// The instance name a base URL suggests: the first label of its domain,
// lower-cased (https://Acme.example.com gives acme).
support::Result<std::string> derive_instance_from_url(std::string_view url);

}  // namespace config::instances
