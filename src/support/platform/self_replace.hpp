#pragma once

#include <filesystem>
#include <string_view>

#include <support/error.hpp>
#include <support/platform/file.hpp>

// Putting a new build of the running executable in its place, with the old
// program kept until the new one has shown that it runs.
namespace support::platform {

// The new build, written piece by piece as the file `path` beside the
// executable it is to replace.
class NewExecutable {
  public:
    // Begin the file: any file of that name is removed first (a link there is
    // not followed) and the file is created anew, so only this program's
    // bytes end up in it.
    static Result<NewExecutable> create(const std::filesystem::path& path, const std::filesystem::path& like);

    NewExecutable(NewExecutable&& other) noexcept;
    NewExecutable& operator=(NewExecutable&&) = delete;
    NewExecutable(const NewExecutable&) = delete;
    NewExecutable& operator=(const NewExecutable&) = delete;
    // Removes the file unless `finish` succeeded.
    ~NewExecutable();

    // Append `bytes`.
    Status write(std::string_view bytes);

    // Give the file the permission bits of `like` (set-user-id and
    // set-group-id are not handed on; Windows keeps no such bits: the file
    // has the access rules of its directory), flush it to disk and close it.
    // From then on the file is the caller's.
    Status finish();

  private:
    NewExecutable() = default;

    File file_;
    std::filesystem::path path_;
    unsigned mode_ = 0;
};

// Put the finished new build `new_file` in place of the running executable
// `exe`, keeping the old program at `moved_aside_path(exe)` until
// `restore_previous_executable` or `drop_previous_executable`. Here the old
// program is linked to that name first, so that `exe` names the old or the
// new program at every moment (where the file system has no links it is
// renamed there, as on Windows), and the directory is synced where the file
// system can. Windows cannot overwrite or delete a running program: `exe` is
// renamed aside (replacing a file left there) and the new file renamed to its
// name. Should the new file not take the name, the old program keeps it or
// gets it back.
Status install_keeping_previous(const std::filesystem::path& new_file, const std::filesystem::path& exe);

// Put the old program kept by `install_keeping_previous` back at `exe`, in
// place of the new build.
Status restore_previous_executable(const std::filesystem::path& exe);

// Let go of the old program kept by `install_keeping_previous`: removed
// here; on Windows, where it is the running program, left for the next run
// to remove (remove_moved_aside_executable).
void drop_previous_executable(const std::filesystem::path& exe);

}  // namespace support::platform
