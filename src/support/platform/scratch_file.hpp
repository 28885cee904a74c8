#pragma once

#include <support/error.hpp>
#include <support/platform/file.hpp>

namespace support::platform {

// A new empty file for bytes held a while, open for writing and reading (with
// read_at): in the system's temporary directory (std::filesystem's
// temp_directory_path: TMPDIR or /tmp; on Windows GetTempPathW), open to no
// one else, and gone once it is closed or the process ends, however it ends.
// On POSIX it has no name (O_TMPFILE, else a name removed at once) and the
// bits 0600; on Windows it is shared with nobody and the system deletes it
// on its last close.
Result<File> open_scratch_file();

}  // namespace support::platform
