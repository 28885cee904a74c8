#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include <support/error.hpp>

// What the program knows about itself as a running process, and what its
// platform is called in the package registry.
namespace support::platform {

// The path of the running executable as the operating system reports it
// (here the target of /proc/self/exe; on Windows GetModuleFileNameW).
Result<std::filesystem::path> current_executable();

// The id of this process.
std::uint64_t process_id();

// The file name of the published build for an operating system and a
// processor ("windows" and "x86_64" give "ov-windows-x86_64.exe", "linux"
// and "x86_64" or "aarch64" give "ov-linux-x86_64" or "ov-linux-aarch64");
// absent where no build is published.
std::optional<std::string_view> asset_name_for(std::string_view os, std::string_view arch);

// The operating system this program was built for, by the names of
// `asset_name_for`: "windows", "linux", else "other".
std::string_view operating_system();

// `asset_name_for` of the platform this program was built for.
std::optional<std::string_view> asset_name();

}  // namespace support::platform
