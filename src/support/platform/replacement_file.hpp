#pragma once

#include <filesystem>
#include <string_view>

#include <support/error.hpp>
#include <support/platform/file.hpp>
#include <support/platform/ownership.hpp>

namespace support::platform {

// Who may use a file that is written.
enum class Access {
    // Its owner alone: permission bits 0600, on Windows an access list that
    // names the current user only.
    owner_only,
    // As the file it replaces allowed, else the usual (0666 less the file
    // mode creation mask; on Windows what the directory hands on).
    like_existing,
};

// The new contents of the file at a path. Where the destination allows it,
// they go to a new file beside it that takes its place only at `commit`:
// until then the file there (if any) stays as it was, and a replacement
// dropped without `commit`, or ended by an interrupt (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT; on Windows the end of the process), leaves nothing
// behind. That is done for an absent path and for an existing regular file
// the user may write whose directory takes a new file. Everything else that
// can be written is written in place, as a plain write would: a character
// device, a pipe, a terminal (on Windows a name that names_device of
// files.hpp takes for a device), and a writable file in a directory that
// takes no new file (cut to the new contents at the first write or at
// `commit`).
class ReplacementFile {
  public:
    // Begin writing `target` (a symbolic link is followed, so a linked file
    // stays linked). Refused before anything is written: an existing
    // directory ("Is a directory"), an existing file the user may not write
    // ("Permission denied"). A new or replacing file gets the access
    // `access` (with Access::owner_only a file written in place too, when
    // its bits differ and the user owns it). A device or pipe keeps its
    // bits. Whose the new file is, and which links are followed, as
    // `ownership` says.
    static Result<ReplacementFile> create(const std::filesystem::path& target,
                                          Access access = Access::like_existing,
                                          Ownership ownership = Ownership::writer);

    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    // Append `bytes` to the new contents.
    Status write(std::string_view bytes);

    // Flush the new contents to disk and put them in place of the old.
    Status commit();

    // Whether the existing file itself is rewritten as the bytes come (a
    // writable file in a directory that takes no new file), so that a write
    // that stops half way leaves it cut.
    bool rewrites_in_place() const { return way_ == Way::rewritten; }

  private:
    // How the destination is written.
    enum class Way {
        // A new file renamed over the target at `commit`.
        replaced,
        // The existing regular file itself, cut and rewritten.
        rewritten,
        // A device, pipe or terminal, written as it is.
        streamed,
    };

    ReplacementFile() = default;

    // Put the flushed new file in place of the target (Way::replaced).
    Status put_in_place();

    Way way_ = Way::replaced;
    File file_;
    // Whether a rewritten file has been cut to nothing yet.
    bool emptied_ = false;
    std::filesystem::path target_;
    std::filesystem::path directory_;
    // The new file's name in `directory_` while it has one.
    std::filesystem::path named_;
    // POSIX: the directory, open for the calls relative to it; the slot that
    // has the new file removed on an interrupt.
    File directory_file_;
    int interrupt_slot_ = -1;
    // Windows: whether the system deletes the new file when it is closed.
    bool deleted_on_close_ = false;
};

// The file that replacing `path` must replace: a symbolic link is followed,
// so a linked configuration file stays linked.
std::filesystem::path replacement_target(const std::filesystem::path& path);
// The same with the links followed as `ownership` says: run as root with
// Ownership::kept, a link anyone but root owns is refused (the error of
// ReplacementFile::create), and so is a missing directory on the way.
Result<std::filesystem::path> replacement_target(const std::filesystem::path& path, Ownership ownership);

}  // namespace support::platform
