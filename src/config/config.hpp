#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <support/env.hpp>
#include <support/error.hpp>
#include <support/platform/env.hpp>
#include <support/secret.hpp>

// One tracker instance's settings and the YAML file that holds them.
namespace config {

using support::EnvLookup;

// The configuration home: a non-empty XDG_CONFIG_HOME as it is, else
// HOME/.config, else the error "HOME not set". With `profile_fallback` (the
// Windows build, where a plain console has no HOME) USERPROFILE stands in
// for an unset HOME.
support::Result<std::filesystem::path> xdg_config_home();
support::Result<std::filesystem::path> xdg_config_home(const EnvLookup& env,
                                                       bool profile_fallback = support::platform::k_windows);

// The most bytes a configuration file may hold; a longer one is refused.
inline constexpr std::size_t k_max_file_size = std::size_t{1} << 20;

// Write `bytes` as the whole file at `path`, readable and writable by its
// owner only (also when an older file allowed more). The bytes go to a
// temporary file beside `path`, are flushed to disk and then renamed over it,
// so a failed or interrupted write leaves the previous file as it was; what
// cannot be replaced that way is written in place (see
// support::platform::ReplacementFile). Contexts: "create {dir}" for the
// parent directories, "write {path}".
support::Status write_secure(const std::filesystem::path& path, std::string_view bytes);

// Where the active configuration came from.
struct ConfigSource {
    // The single file named by `--config`.
    struct File {
        std::filesystem::path path;
    };
    // A named instance of the instance store.
    struct Instance {
        std::string name;
    };

    std::variant<File, Instance> value;

    // "instance '{name}'", or the file's path as displayed.
    std::string label() const;
};

struct Active;

// One instance's settings. No field read from a file is validated or
// normalised.
struct Config {
    std::string url;
    support::SecretString token;
    std::string default_sprint;
    std::string board_name;

    // Read the file at `path` (at most k_max_file_size bytes). Contexts:
    // "config file not found at {path}, please run 'ov auth login --base-url
    // <url>'" when there is no such file, else "read {path}"; "parse {path}".
    static support::Result<Config> load(const std::filesystem::path& path);
    // `load`, or the default record when the file's metadata cannot be read.
    static support::Result<Config> load_or_default(const std::filesystem::path& path);
    // The `--config` file when given, else the instance the store resolves
    // from `instance`, the environment or the default pointer.
    static support::Result<Active> load_active(const std::optional<std::filesystem::path>& config_path,
                                               const std::optional<std::string>& instance);

    // Replace the file at `path` with this record.
    support::Status save(const std::filesystem::path& path) const;
    // `save` to the file `source` names.
    support::Status save_to(const ConfigSource& source) const;
    // What `update` does when the file is not there.
    enum class Absent {
        // Fail as `load` does.
        fail,
        // Start from the default record (the file and its directories are made).
        defaults,
    };
    // Change the configuration file of `source`: read it, apply `change` and
    // `save` the record, all under a lock that makes the changes of one file
    // wait for each other, so that none is lost. The lock is the file
    // ".{name}.lock" beside it (left there); where its directory takes no
    // new file, the file itself, which is then written in place. A file that
    // is no regular file (a device, a pipe) is changed without a lock. An
    // instance's file is read with the context of `load_active`, unless
    // `absent` is Absent::defaults.
    static support::Status update(const ConfigSource& source, Absent absent,
                                  const std::function<support::Status(Config&)>& change);
    // `update` of the active configuration, found as `load_active` finds it
    // (with its errors); returns where it came from.
    static support::Result<ConfigSource> update_active(
        const std::optional<std::filesystem::path>& config_path, const std::optional<std::string>& instance,
        const std::function<support::Status(Config&)>& change);

    // Print the settings with the token masked (`config show`).
    void print_masked() const;
    // Print the file form of the record, token included (`config view`).
    support::Status print_raw() const;

    // Set the field that the `config set` key names (url, token, sprint,
    // board). A url is stored normalized and must pass the rule of a login's
    // base URL (config::check_tracker_url, its messages naming "url").
    support::Status set_value(std::string_view key, std::string value);
};

// The result of `Config::load_active`.
struct Active {
    Config config;
    ConfigSource source;
};

// The record read from the text of a configuration file.
support::Result<Config> parse_config(std::string_view text);

// The text of the configuration file for `config`.
support::Result<std::string> serialize_config(const Config& config);

// The token as `config show` prints it: more than 8 characters show their
// first and last 4 around "...", 1 to 8 show "..." alone, none show nothing.
// Characters are code points, never bytes.
std::string mask_token(std::string_view token);

}  // namespace config
