#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <support/args/command.hpp>
#include <support/args/parse.hpp>
#include <vector>

// Help and usage text generated from a finalized definition.
namespace support::args {

// The commands from the root down to the one concerned.
using CommandPath = std::vector<const Command*>;

enum class HelpForm { short_form, long_form };

struct RenderOptions {
    std::string bin_name = "ov";  // shown in place of the root's name
    bool color = false;
    std::size_t width = 100;
    const EnvLookup* env = nullptr;  // current values shown beside [env: …]; none when null
};

// The help of the last command of `path`, ending with a line break. The long
// form adds the help texts of possible values.
std::string render_help(const CommandPath& path, HelpForm form, const RenderOptions& options);

// The usage line (without "Usage: "): "ov list [OPTIONS]".
std::string render_usage(const CommandPath& path, const RenderOptions& options);

// The usage line naming only the required arguments: "ov auth use <NAME>".
std::string render_required_usage(const CommandPath& path, const RenderOptions& options);

// Whether the long help of `command` differs from its short help.
bool has_long_help(const Command& command);

}  // namespace support::args
