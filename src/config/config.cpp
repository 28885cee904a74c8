#include <config/config.hpp>

#include <fmt/format.h>

#include <array>
#include <cstdlib>
#include <vector>

#include <config/instances.hpp>
#include <config/tracker_url.hpp>
#include <config/yaml.hpp>
#include <support/fs.hpp>
#include <support/output.hpp>
#include <support/platform/file_lock.hpp>
#include <support/platform/ownership.hpp>
#include <support/platform/replacement_file.hpp>
#include <support/unicode.hpp>
#include <support/url.hpp>

namespace config {
namespace {

enum class Written { always, when_not_empty };

// The value `config set url` stores: the URL rule of a login, applied to
// `value`.
support::Status accept_url(std::string& value) {
    value = normalize_tracker_url(value);
    return check_tracker_url(value, "url");
}

// The four settings: their key in the file, their key for `config set`,
// when they are written, the field they live in, and what `config set`
// requires of a value (null: nothing), which may also tidy it.
struct Key {
    std::string_view file_key;
    std::string_view set_key;
    Written written;
    const std::string& (*get)(const Config&);
    void (*put)(Config&, std::string);
    support::Status (*accept)(std::string&);
};

constexpr std::array<Key, 4> k_keys{{
    {"url", "url", Written::always, [](const Config& c) -> const std::string& { return c.url; },
     [](Config& c, std::string v) { c.url = std::move(v); }, accept_url},
    {"token", "token", Written::always,
     [](const Config& c) -> const std::string& { return c.token.expose(); },
     [](Config& c, std::string v) { c.token.assign(std::move(v)); }, nullptr},
    {"default_sprint", "sprint", Written::when_not_empty,
     [](const Config& c) -> const std::string& { return c.default_sprint; },
     [](Config& c, std::string v) { c.default_sprint = std::move(v); }, nullptr},
    {"board_name", "board", Written::when_not_empty,
     [](const Config& c) -> const std::string& { return c.board_name; },
     [](Config& c, std::string v) { c.board_name = std::move(v); }, nullptr},
}};

constexpr std::array<std::string_view, 4> k_file_keys{k_keys[0].file_key, k_keys[1].file_key,
                                                      k_keys[2].file_key, k_keys[3].file_key};

// The files of the configuration belong to the user whose store (or
// `--config` file) they are, also when root writes them.
constexpr auto k_ownership = support::platform::Ownership::kept;

// Write a new file beside `path` and rename it over `path`, readable by the
// owner only, as it holds the token.
support::Status replace_file(const std::filesystem::path& path, std::string_view bytes) {
    OV_TRY_ASSIGN(auto file, support::platform::ReplacementFile::create(
                                 path, support::platform::Access::owner_only, k_ownership));
    OV_TRY(file.write(bytes));
    return file.commit();
}

std::string shown(const std::filesystem::path& path) { return support::fs::utf8_of(path); }

// The text of the configuration file at `path`.
support::Result<std::string> read_config_file(const std::filesystem::path& path) {
    auto text = support::fs::read_text_file(path, k_max_file_size);
    if (text) {
        return text;
    }
    if (support::fs::is_missing(path)) {
        return std::unexpected(support::context(
            std::move(text).error(),
            fmt::format("config file not found at {}, please run 'ov auth login --base-url <url>'",
                        shown(path))));
    }
    return std::unexpected(support::context(std::move(text).error(), fmt::format("read {}", shown(path))));
}

// Create the directory `path` goes in, with all missing ancestors; context
// "create {dir}".
support::Status create_parent(const std::filesystem::path& path) {
    const std::filesystem::path parent = path.parent_path();
    if (parent.empty()) {
        return {};
    }
    return support::with_context(support::platform::create_directories(parent, k_ownership),
                                 [&] { return fmt::format("create {}", shown(parent)); });
}

// The instance `name` of the store, loaded from its file.
support::Result<Config> load_instance(const instances::Instances& store, const std::string& name) {
    const std::filesystem::path path = store.instance_path(name);
    return support::with_context(
        Config::load(path), [&] { return fmt::format("load instance '{}' from {}", name, shown(path)); });
}

// The lock that serialises the changes of the configuration file `path`, a
// regular file or one yet to be made; see Config::update.
support::Result<support::platform::FileLock> lock_changes(const std::filesystem::path& path) {
    using support::platform::FileLock;
    OV_TRY_ASSIGN(const std::filesystem::path file,
                  support::with_context(support::platform::replacement_target(path, k_ownership),
                                        [&] { return fmt::format("write {}", shown(path)); }));
    std::filesystem::path name = ".";
    name += file.filename();
    name += ".lock";
    const std::filesystem::path lock_file = file.parent_path() / name;
    auto beside = FileLock::acquire(lock_file, FileLock::Missing::create, k_ownership);
    if (beside) {
        return beside;
    }
    // A directory that takes no new file: the file itself is rewritten in
    // place, so a lock on it holds for the next run too.
    if (auto own = FileLock::acquire(file, FileLock::Missing::fail, k_ownership)) {
        return own;
    }
    return std::unexpected(
        support::context(std::move(beside).error(), fmt::format("lock {}", shown(lock_file))));
}

}  // namespace

support::Result<std::filesystem::path> xdg_config_home() { return xdg_config_home(support::process_env); }

support::Result<std::filesystem::path> xdg_config_home(const EnvLookup& env, bool profile_fallback) {
    if (auto xdg = env("XDG_CONFIG_HOME"); xdg && !xdg->empty()) {
        return support::fs::path_from_utf8(*xdg);
    }
    auto home = env("HOME");
    if (!home && profile_fallback) {
        home = env("USERPROFILE");
    }
    if (home) {
        return support::fs::path_from_utf8(*home) / ".config";
    }
    return std::unexpected(support::make_error("HOME not set"));
}

support::Status write_secure(const std::filesystem::path& path, std::string_view bytes) {
    OV_TRY(create_parent(path));
    return support::with_context(replace_file(path, bytes),
                                 [&] { return fmt::format("write {}", support::fs::utf8_of(path)); });
}

std::string ConfigSource::label() const {
    if (const auto* instance = std::get_if<Instance>(&value)) {
        return fmt::format("instance '{}'", instance->name);
    }
    return support::fs::utf8_of(std::get<File>(value).path);
}

support::Result<Config> parse_config(std::string_view text) {
    OV_TRY_ASSIGN(auto values, yaml::read_mapping(text, k_file_keys, "struct Config"));
    Config config;
    for (std::size_t i = 0; i < k_keys.size(); ++i) {
        if (values[i]) {
            k_keys[i].put(config, std::move(*values[i]));
            support::wipe(*values[i]);
        }
    }
    return config;
}

support::Result<std::string> serialize_config(const Config& config) {
    std::vector<yaml::Entry> entries;
    for (const Key& key : k_keys) {
        const std::string& value = key.get(config);
        if (key.written == Written::always || !value.empty()) {
            entries.push_back({key.file_key, value});
        }
    }
    return yaml::write_mapping(entries);
}

support::Result<Config> Config::load(const std::filesystem::path& path) {
    OV_TRY_ASSIGN(auto text, read_config_file(path));
    auto config = parse_config(text);
    support::wipe(text);
    return support::with_context(std::move(config),
                                 [&] { return fmt::format("parse {}", support::fs::utf8_of(path)); });
}

support::Result<Config> Config::load_or_default(const std::filesystem::path& path) {
    if (!support::fs::metadata_readable(path)) {
        return Config{};
    }
    return load(path);
}

support::Result<Active> Config::load_active(const std::optional<std::filesystem::path>& config_path,
                                            const std::optional<std::string>& instance) {
    if (config_path) {
        OV_TRY_ASSIGN(auto config, load(*config_path));
        return Active{std::move(config), ConfigSource{ConfigSource::File{*config_path}}};
    }
    OV_TRY_ASSIGN(const auto store, instances::Instances::on_disk());
    OV_TRY_ASSIGN(auto name, store.resolve(instance));
    OV_TRY_ASSIGN(auto config, load_instance(store, name));
    return Active{std::move(config), ConfigSource{ConfigSource::Instance{std::move(name)}}};
}

support::Status Config::save(const std::filesystem::path& path) const {
    OV_TRY_ASSIGN(auto text, support::with_context(serialize_config(*this), "serialize config"));
    auto written = write_secure(path, text);
    support::wipe(text);
    return written;
}

support::Status Config::save_to(const ConfigSource& source) const {
    if (const auto* file = std::get_if<ConfigSource::File>(&source.value)) {
        return save(file->path);
    }
    OV_TRY_ASSIGN(const auto store, instances::Instances::on_disk());
    return save(store.instance_path(std::get<ConfigSource::Instance>(source.value).name));
}

support::Result<ConfigSource> Config::update_active(const std::optional<std::filesystem::path>& config_path,
                                                    const std::optional<std::string>& instance,
                                                    const std::function<support::Status(Config&)>& change) {
    ConfigSource source;
    if (config_path) {
        source.value = ConfigSource::File{*config_path};
    } else {
        OV_TRY_ASSIGN(const auto store, instances::Instances::on_disk());
        OV_TRY_ASSIGN(auto name, store.resolve(instance));
        source.value = ConfigSource::Instance{std::move(name)};
    }
    OV_TRY(update(source, Absent::fail, change));
    return source;
}

support::Status Config::update(const ConfigSource& source, Absent absent,
                               const std::function<support::Status(Config&)>& change) {
    std::optional<instances::Instances> store;
    const std::string* name = nullptr;
    std::filesystem::path path;
    if (const auto* file = std::get_if<ConfigSource::File>(&source.value)) {
        path = file->path;
    } else {
        OV_TRY_ASSIGN(store, instances::Instances::on_disk());
        name = &std::get<ConfigSource::Instance>(source.value).name;
        path = store->instance_path(*name);
    }
    // A file yet to be made is locked too: the lock goes beside it.
    const bool made = absent == Absent::defaults && support::fs::is_missing(path);
    if (made) {
        OV_TRY(create_parent(path));
    }
    std::optional<support::platform::FileLock> lock;
    std::error_code ec;
    if (made || std::filesystem::is_regular_file(path, ec)) {
        auto taken = lock_changes(path);
        if (!taken) {
            return std::unexpected(std::move(taken).error());
        }
        lock.emplace(std::move(*taken));
    }
    // Read again under the lock: what another run saved since this one
    // first looked is kept.
    Config config;
    if (absent == Absent::defaults) {
        OV_TRY_ASSIGN(config, load_or_default(path));
    } else {
        OV_TRY_ASSIGN(config, name ? load_instance(*store, *name) : load(path));
    }
    OV_TRY(change(config));
    return config.save(path);
}

std::string mask_token(std::string_view token) {
    // Byte offset where each character starts.
    std::vector<std::size_t> starts;
    for (std::size_t offset = 0; offset < token.size();) {
        starts.push_back(offset);
        offset += support::unicode::decode_first(token.substr(offset)).length;
    }
    if (starts.empty()) {
        return {};
    }
    if (starts.size() <= 8) {
        return "...";
    }
    const std::size_t head_end = starts[4];
    const std::size_t tail_start = starts[starts.size() - 4];
    return fmt::format("{}...{}", token.substr(0, head_end), token.substr(tail_start));
}

void Config::print_masked() const {
    support::output::println(fmt::format("YouTrack URL: {}", support::url::without_password(url)));
    support::output::println(fmt::format("API Token: {}", mask_token(token.expose())));
    support::output::println(fmt::format("Default Board: {}", board_name));
    support::output::println(fmt::format("Default Sprint: {}", default_sprint));
}

support::Status Config::print_raw() const {
    OV_TRY_ASSIGN(auto text, support::with_context(serialize_config(*this), "serialize config"));
    support::output::print_raw(text);
    support::wipe(text);
    return {};
}

support::Status Config::set_value(std::string_view key, std::string value) {
    for (const Key& entry : k_keys) {
        if (entry.set_key == key) {
            if (entry.accept != nullptr) {
                OV_TRY(entry.accept(value));
            }
            entry.put(*this, std::move(value));
            support::wipe(value);
            return {};
        }
    }
    std::string valid;
    for (const Key& entry : k_keys) {
        valid += valid.empty() ? "" : ", ";
        valid += entry.set_key;
    }
    return std::unexpected(
        support::make_error(fmt::format("unknown config key: {} (valid: {})", key, valid)));
}

}  // namespace config
