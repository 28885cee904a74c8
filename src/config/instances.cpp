#include <config/instances.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include <config/yaml.hpp>
#include <support/fs.hpp>
#include <support/platform/file.hpp>
#include <support/platform/ownership.hpp>
#include <support/unicode.hpp>
#include <support/url.hpp>

namespace config::instances {
namespace {

constexpr std::string_view k_app_dir = "orvanta";
constexpr std::string_view k_pointer_file = "config.yml";
constexpr std::string_view k_prefix = "config-";
constexpr std::string_view k_suffix = ".yml";
constexpr std::array<std::string_view, 1> k_pointer_keys{"default"};

bool is_lower(char32_t c) { return c >= 'a' && c <= 'z'; }

// The name an entry of the directory gives, if any: "config-{name}.yml".
std::optional<std::string> name_of_entry(const std::string& file_name) {
    if (!support::unicode::is_valid_utf8(file_name) ||
        file_name.size() <= k_prefix.size() + k_suffix.size() || !file_name.starts_with(k_prefix) ||
        !file_name.ends_with(k_suffix)) {
        return std::nullopt;
    }
    return file_name.substr(k_prefix.size(), file_name.size() - k_prefix.size() - k_suffix.size());
}

std::string trimmed(std::string_view text) { return std::string(support::unicode::trim(text)); }

}  // namespace

support::Result<DefaultPointer> parse_default_pointer(std::string_view text) {
    OV_TRY_ASSIGN(auto values, yaml::read_mapping(text, k_pointer_keys, "struct DefaultPointer"));
    return DefaultPointer{values[0].value_or("")};
}

support::Result<std::string> serialize_default_pointer(const DefaultPointer& pointer) {
    const std::array<yaml::Entry, 1> entries{{{k_pointer_keys[0], pointer.default_}}};
    return yaml::write_mapping(entries);
}

support::Result<Instances> Instances::on_disk() {
    OV_TRY_ASSIGN(auto home, xdg_config_home());
    return Instances{home / k_app_dir};
}

std::filesystem::path Instances::instance_path(std::string_view name) const {
    return dir / fmt::format("{}{}{}", k_prefix, name, k_suffix);
}

bool Instances::instance_exists(std::string_view name) const {
    return support::fs::metadata_readable(instance_path(name));
}

std::filesystem::path Instances::default_pointer_path() const { return dir / k_pointer_file; }

support::Result<std::optional<std::string>> Instances::read_default_pointer() const {
    const std::filesystem::path path = default_pointer_path();
    if (!support::fs::metadata_readable(path)) {
        return std::nullopt;
    }
    auto text = support::fs::read_text_file(path, k_max_file_size);
    if (!text) {
        return std::unexpected(
            support::context(std::move(text).error(), fmt::format("read {}", support::fs::utf8_of(path))));
    }
    if (support::unicode::trim(*text).empty()) {
        return std::nullopt;
    }
    OV_TRY_ASSIGN(const auto pointer, support::with_context(parse_default_pointer(*text), [&] {
                      return fmt::format("parse {}", support::fs::utf8_of(path));
                  }));
    std::string name = trimmed(pointer.default_);
    if (name.empty()) {
        return std::nullopt;
    }
    return name;
}

support::Status Instances::write_default_pointer(std::string_view name) const {
    OV_TRY(validate_instance_name(name));
    // The store's own directory belongs to its user, also when root makes it.
    OV_TRY(
        support::with_context(support::platform::create_directories(dir, support::platform::Ownership::kept),
                              [&] { return fmt::format("create {}", support::fs::utf8_of(dir)); }));
    OV_TRY_ASSIGN(const auto text,
                  support::with_context(serialize_default_pointer(DefaultPointer{std::string(name)}),
                                        "serialize default pointer"));
    return write_secure(default_pointer_path(), text);
}

support::Result<std::vector<std::string>> Instances::list() const {
    if (!support::fs::metadata_readable(dir)) {
        return std::vector<std::string>{};
    }
    std::error_code ec;
    std::filesystem::directory_iterator entries(dir, ec);
    if (ec) {
        return std::unexpected(
            support::context(support::fs::error_from(ec), fmt::format("read {}", support::fs::utf8_of(dir))));
    }
    std::vector<std::string> names;
    for (; entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
        if (ec) {
            return std::unexpected(support::fs::error_from(ec));
        }
        if (auto name = name_of_entry(support::fs::utf8_of(entries->path().filename()))) {
            names.push_back(std::move(*name));
        }
    }
    if (ec) {
        return std::unexpected(support::fs::error_from(ec));
    }
    // std::string compares its characters as unsigned bytes.
    std::stable_sort(names.begin(), names.end());
    return names;
}

support::Status Instances::delete_instance(std::string_view name) const {
    OV_TRY(validate_instance_name(name));
    const std::filesystem::path path = instance_path(name);
    if (!support::fs::metadata_readable(path)) {
        return std::unexpected(instance_does_not_exist(name));
    }
    return support::with_context(support::platform::remove_file(path),
                                 [&] { return fmt::format("remove {}", support::fs::utf8_of(path)); });
}

support::Result<std::string> Instances::resolve(const std::optional<std::string>& flag) const {
    return resolve(flag, support::process_env);
}

support::Result<std::string> Instances::resolve(const std::optional<std::string>& flag,
                                                const EnvLookup& env) const {
    // A damaged pointer fails every resolution, also one that would not need it.
    OV_TRY_ASSIGN(auto pointer, read_default_pointer());
    if (flag) {
        if (std::string name = trimmed(*flag); !name.empty()) {
            return name;
        }
    }
    if (const auto variable = env("ORVANTA_INSTANCE");
        variable && support::unicode::is_valid_utf8(*variable)) {
        if (std::string name = trimmed(*variable); !name.empty()) {
            return name;
        }
    }
    if (pointer) {
        return std::move(*pointer);
    }
    // Instances without a default (its own was logged out): say which there
    // are, rather than that there are none.
    if (const auto names = list(); names && !names->empty()) {
        std::string listed;
        for (const std::string& name : *names) {
            listed += fmt::format("{}'{}'", listed.empty() ? "" : ", ", name);
        }
        return std::unexpected(support::make_error(fmt::format(
            "no default instance; the instances are {}. Run `ov auth use <name>` to make one of them the "
            "default.",
            listed)));
    }
    return std::unexpected(
        support::make_error("no instance configured. Run `ov auth login --base-url <url>` to create one."));
}

support::Error instance_does_not_exist(std::string_view name) {
    return support::make_error(fmt::format("instance '{}' does not exist", name));
}

support::Status validate_instance_name(std::string_view name) {
    if (name.empty()) {
        return std::unexpected(support::make_error("instance name cannot be empty"));
    }
    const auto first = support::unicode::decode_first(name);
    if (!first.valid || !is_lower(first.code_point)) {
        return std::unexpected(
            support::make_error(fmt::format("instance name must start with a lowercase letter: '{}'", name)));
    }
    for (std::string_view rest = name.substr(first.length); !rest.empty();) {
        const auto decoded = support::unicode::decode_first(rest);
        const char32_t c = decoded.code_point;
        if (!decoded.valid || !(is_lower(c) || (c >= '0' && c <= '9') || c == '-')) {
            const std::string shown = support::unicode::lossy(rest.substr(0, decoded.length));
            return std::unexpected(support::make_error(
                fmt::format("instance name contains invalid character '{}': only lowercase letters, digits, "
                            "and '-' allowed",
                            shown)));
        }
        rest.remove_prefix(decoded.length);
    }
    return {};
}

support::Result<std::string> derive_instance_from_url(std::string_view url) {
    OV_TRY_ASSIGN(const auto parsed, support::with_context(support::url::parse(url),
                                                           [&] { return fmt::format("parse URL {}", url); }));
    if (!parsed.host) {
        return std::unexpected(support::make_error(fmt::format("URL has no host: {}", url)));
    }
    const support::url::Host& host = *parsed.host;
    if (host.kind != support::url::HostKind::domain) {
        return std::unexpected(support::make_error(fmt::format(
            "cannot derive instance name from IP address {}; pass --instance <name>", host.text)));
    }
    const std::size_t dot = host.text.find('.');
    if (dot == std::string::npos || dot == 0) {
        return std::unexpected(support::make_error(fmt::format(
            "cannot derive instance name from single-label host {}; pass --instance <name>", host.text)));
    }
    const std::string label = host.text.substr(0, dot);
    std::string name = support::unicode::ascii_lowercase(label);
    OV_TRY(support::with_context(validate_instance_name(name), [&] {
        return fmt::format("subdomain {} is not a valid instance name", label);
    }));
    return name;
}

}  // namespace config::instances
