#include <support/platform/root_walk_posix.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

#include <fmt/format.h>

#include <support/fs.hpp>
#include <support/platform/os_error.hpp>

namespace support::platform {
namespace {

// As many links as the system follows in one path.
constexpr int k_max_links = 40;

Error refused_link(const std::filesystem::path& link, uid_t owner) {
    return make_error(
        fmt::format("symbolic link {} is owned by user {}; run as root, ov follows only links that root owns",
                    fs::utf8_of(link), owner));
}

// The text of the symbolic link open as `link`.
Result<std::string> link_text(const File& link) {
    std::vector<char> buffer(256);
    while (true) {
        const ssize_t got = ::readlinkat(link.descriptor(), "", buffer.data(), buffer.size());
        if (got < 0) {
            return std::unexpected(last_errno_error());
        }
        if (static_cast<std::size_t>(got) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(got));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The components of `path` below its root, in order; "" and "." dropped.
std::vector<std::string> components(const std::filesystem::path& path) {
    std::vector<std::string> parts;
    for (const auto& part : path.relative_path()) {
        if (!part.empty() && part != ".") {
            parts.push_back(part.string());
        }
    }
    return parts;
}

// The directory `name` made in `directory` and given the owner and group
// of `directory`: open, so that it is the one made that is handed over.
Result<File> make_directory(const File& directory, const std::string& name) {
    if (::mkdirat(directory.descriptor(), name.c_str(), 0777) != 0 && errno != EEXIST) {
        return std::unexpected(last_errno_error());
    }
    File made(
        ::openat(directory.descriptor(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!made.is_open()) {
        return std::unexpected(last_errno_error());
    }
    struct stat parent {};
    struct stat own {};
    if (::fstat(directory.descriptor(), &parent) != 0 || ::fstat(made.descriptor(), &own) != 0) {
        return std::unexpected(last_errno_error());
    }
    if ((own.st_uid != parent.st_uid || own.st_gid != parent.st_gid) &&
        ::fchown(made.descriptor(), parent.st_uid, parent.st_gid) != 0) {
        return std::unexpected(last_errno_error());
    }
    return made;
}

}  // namespace

bool running_as_root() { return ::geteuid() == 0; }

Result<Reached> reach_as_root(const std::filesystem::path& path, MissingDirectory missing) {
    File directory;
    std::filesystem::path where;
    const auto start_at = [&](const std::filesystem::path& start) -> Status {
        const bool absolute = start.has_root_directory();
        directory = File(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!directory.is_open()) {
            return std::unexpected(last_errno_error());
        }
        where = absolute ? std::filesystem::path("/") : std::filesystem::path();
        return {};
    };
    OV_TRY(start_at(path));
    const std::vector<std::string> first = components(path);
    std::deque<std::string> rest(first.begin(), first.end());
    int links = 0;
    while (!rest.empty()) {
        const std::string part = std::move(rest.front());
        rest.pop_front();
        const bool last = rest.empty();
        File node(::openat(directory.descriptor(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!node.is_open()) {
            if (errno != ENOENT) {
                return std::unexpected(last_errno_error());
            }
            if (last) {
                return Reached{std::move(directory), part, where / part};
            }
            if (missing == MissingDirectory::fail) {
                return std::unexpected(errno_error(ENOENT));
            }
            OV_TRY_ASSIGN(node, make_directory(directory, part));
        }
        struct stat info {};
        if (::fstat(node.descriptor(), &info) != 0) {
            return std::unexpected(last_errno_error());
        }
        if (S_ISLNK(info.st_mode)) {
            if (info.st_uid != 0) {
                return std::unexpected(refused_link(where / part, info.st_uid));
            }
            if (++links > k_max_links) {
                return std::unexpected(errno_error(ELOOP));
            }
            OV_TRY_ASSIGN(const std::string text, link_text(node));
            const std::filesystem::path target(text);
            if (target.has_root_directory()) {
                OV_TRY(start_at(target));
            }
            const std::vector<std::string> parts = components(target);
            rest.insert(rest.begin(), parts.begin(), parts.end());
            if (rest.empty()) {
                // A link to "/" or ".": the directory it leads to has no
                // last component to name.
                return std::unexpected(errno_error(EISDIR));
            }
            continue;
        }
        if (last) {
            return Reached{std::move(directory), part, where / part};
        }
        if (!S_ISDIR(info.st_mode)) {
            return std::unexpected(errno_error(ENOTDIR));
        }
        directory = std::move(node);
        where /= part;
    }
    return std::unexpected(errno_error(EISDIR));
}

Status create_directories_as_root(const std::filesystem::path& path) {
    if (components(path).empty()) {
        // The root or the current directory, which are there.
        return {};
    }
    OV_TRY_ASSIGN(const Reached reached, reach_as_root(path, MissingDirectory::create));
    struct stat info {};
    if (::fstatat(reached.directory.descriptor(), reached.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            return std::unexpected(last_errno_error());
        }
        OV_TRY(make_directory(reached.directory, reached.name));
        return {};
    }
    if (!S_ISDIR(info.st_mode)) {
        return std::unexpected(errno_error(S_ISLNK(info.st_mode) ? ELOOP : EEXIST));
    }
    return {};
}

}  // namespace support::platform
