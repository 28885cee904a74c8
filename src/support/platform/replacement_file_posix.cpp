#include <support/platform/replacement_file.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include <fmt/format.h>

#include <support/platform/os_error.hpp>
#include <support/platform/root_walk_posix.hpp>

namespace support::platform {

namespace {

constexpr int k_name_attempts = 16;
constexpr std::array<int, 4> k_signals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A name for the new file that nothing else uses, hidden from listings. It
// is short and of one length whatever the target is called, so that every
// name the directory takes can be saved.
std::string fresh_name(std::random_device& random) {
    return fmt::format(".ov-{:08x}{:08x}.part", random(), random());
}

// The new files that have a name, to remove when a signal ends the process
// before they are renamed. A signal handler can reach nothing but static
// storage, so they live here by their directory's descriptor (-1: a free
// slot) and their name.
struct Slot {
    std::atomic<int> directory_fd{-1};
    std::array<char, 32> name{};
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

std::array<Slot, 4> slots;
// How many slots are taken, and the handlers they replaced (written only
// by the thread that takes and frees slots).
int slots_taken = 0;
std::array<struct sigaction, k_signals.size()> previous_actions{};
std::array<bool, k_signals.size()> installed{};

extern "C" void remove_and_reraise(int signal_number) {
    const int saved_errno = errno;
    for (Slot& slot : slots) {
        const int directory_fd = slot.directory_fd.load();
        if (directory_fd >= 0) {
            ::unlinkat(directory_fd, slot.name.data(), 0);
        }
    }
    // SA_RESETHAND has put the default action back; the signal raised again
    // is delivered when this handler returns and ends the process as usual.
    ::raise(signal_number);
    errno = saved_errno;
}

void install_handlers() {
    for (std::size_t i = 0; i < k_signals.size(); ++i) {
        struct sigaction current {};
        if (::sigaction(k_signals[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL) {
            // An ignored or handled signal is left as it is.
            installed[i] = false;
            continue;
        }
        struct sigaction action {};
        action.sa_handler = remove_and_reraise;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        installed[i] = ::sigaction(k_signals[i], &action, &previous_actions[i]) == 0;
    }
}

void restore_handlers() {
    for (std::size_t i = 0; i < k_signals.size(); ++i) {
        if (installed[i]) {
            ::sigaction(k_signals[i], &previous_actions[i], nullptr);
            installed[i] = false;
        }
    }
}

// Have the file `name` of `directory_fd` removed on an interrupt: the slot
// taken, or -1 when all are in use.
int remember_for_interrupt(int directory_fd, const std::string& name) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        Slot& slot = slots[i];
        if (slot.directory_fd.load() >= 0 || name.size() >= slot.name.size()) {
            continue;
        }
        std::memcpy(slot.name.data(), name.c_str(), name.size() + 1);
        if (slots_taken++ == 0) {
            install_handlers();
        }
        slot.directory_fd.store(directory_fd);
        return static_cast<int>(i);
    }
    return -1;
}

void forget_for_interrupt(int& slot) {
    if (slot < 0) {
        return;
    }
    slots[static_cast<std::size_t>(slot)].directory_fd.store(-1);
    slot = -1;
    if (--slots_taken == 0) {
        restore_handlers();
    }
}

// The terminating signals held back for as long as it lives, so that a new
// name and its slot come into being together.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int number : k_signals) {
            sigaddset(&held, number);
        }
        ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

  private:
    sigset_t saved_{};
};

bool refused_for_lack_of_permission(int error) { return error == EACCES || error == EPERM; }

// A new file in the directory `directory_fd`: its descriptor, and its name
// and interrupt slot when it has a name.
struct NewFile {
    File file;
    std::string name;
    int slot = -1;
};

// Create the new file of a replacement: 0, or the system's error.
int open_new(int directory_fd, mode_t creation_mode, NewFile& file) {
    file.file = File(::openat(directory_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, creation_mode));
    if (file.file.is_open()) {
        return 0;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return errno;
    }
    // File systems without unnamed files (NFS, SMB, vfat) get a named one.
    std::random_device random;
    for (int attempt = 0; attempt < k_name_attempts; ++attempt) {
        std::string name = fresh_name(random);
        const SignalsHeld held;
        file.file = File(
            ::openat(directory_fd, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, creation_mode));
        if (file.file.is_open()) {
            file.slot = remember_for_interrupt(directory_fd, name);
            file.name = std::move(name);
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

// Whether renaming a new file over `existing` in the directory `directory`
// would be refused although the directory takes new files: in a sticky
// directory (such as /tmp) only the owners of a file and of the directory
// (and root) may replace it.
bool sticky_directory_keeps(const struct stat& directory, const struct stat& existing) {
    const uid_t user = ::geteuid();
    return (directory.st_mode & S_ISVTX) != 0 && user != 0 && existing.st_uid != user &&
           directory.st_uid != user;
}

// Where a replacement goes and what is there now.
struct Place {
    // A device, pipe or terminal, open for writing as it is; then nothing
    // else is set.
    File stream;
    // The directory, open for the calls relative to it, and the name in it.
    File directory;
    std::string name;
    // The path of the file replaced, links followed.
    std::filesystem::path target;
    bool exists = false;
    struct stat existing {};
};

// The place of `target`, its links followed as the system follows them.
Result<Place> place_following_links(const std::filesystem::path& target) {
    Place place;
    place.exists = ::stat(target.c_str(), &place.existing) == 0;
    if (!place.exists && errno != ENOENT) {
        return std::unexpected(last_errno_error());
    }
    if (place.exists && S_ISDIR(place.existing.st_mode)) {
        return std::unexpected(errno_error(EISDIR));
    }
    if (place.exists && !S_ISREG(place.existing.st_mode)) {
        // A device, pipe or terminal takes the bytes as they come; renaming a
        // file over it would put a plain file in its place. The path is
        // opened as given, so /dev/stdout reaches what it names.
        place.stream = File(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (!place.stream.is_open()) {
            return std::unexpected(last_errno_error());
        }
        return place;
    }
    // The test a plain write would meet: a file the user may not write is
    // not replaced behind its back.
    if (place.exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        return std::unexpected(last_errno_error());
    }
    place.target = replacement_target(target);
    const std::filesystem::path directory =
        place.target.has_parent_path() ? place.target.parent_path() : std::filesystem::path(".");
    place.directory = File(::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!place.directory.is_open()) {
        return std::unexpected(last_errno_error());
    }
    place.name = place.target.filename().string();
    return place;
}

// The place of `target` for root writing another user's file: reached by
// the rule of reach_as_root, and every call on it relative to the directory
// reached, so that no link swapped in meanwhile is followed.
Result<Place> place_as_root(const std::filesystem::path& target) {
    OV_TRY_ASSIGN(Reached reached, reach_as_root(target, MissingDirectory::fail));
    Place place;
    const int directory_fd = reached.directory.descriptor();
    const char* name = reached.name.c_str();
    place.exists = ::fstatat(directory_fd, name, &place.existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (!place.exists && errno != ENOENT) {
        return std::unexpected(last_errno_error());
    }
    if (place.exists && S_ISLNK(place.existing.st_mode)) {
        // A link put there since it was reached.
        return std::unexpected(errno_error(ELOOP));
    }
    if (place.exists && S_ISDIR(place.existing.st_mode)) {
        return std::unexpected(errno_error(EISDIR));
    }
    if (place.exists && !S_ISREG(place.existing.st_mode)) {
        place.stream = File(::openat(directory_fd, name, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
        if (!place.stream.is_open()) {
            return std::unexpected(last_errno_error());
        }
        return place;
    }
    if (place.exists && ::faccessat(directory_fd, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
        return std::unexpected(last_errno_error());
    }
    place.target = std::move(reached.path);
    place.directory = std::move(reached.directory);
    place.name = std::move(reached.name);
    return place;
}

}  // namespace

Result<ReplacementFile> ReplacementFile::create(const std::filesystem::path& target, Access access,
                                                Ownership ownership) {
    ReplacementFile file;
    std::optional<mode_t> mode;
    if (access == Access::owner_only) {
        mode = S_IRUSR | S_IWUSR;
    }
    const bool as_root = ownership == Ownership::kept && running_as_root();
    OV_TRY_ASSIGN(Place place, as_root ? place_as_root(target) : place_following_links(target));
    if (place.stream.is_open()) {
        file.way_ = Way::streamed;
        file.file_ = std::move(place.stream);
        return file;
    }
    const bool exists = place.exists;
    const struct stat& existing = place.existing;

    file.target_ = std::move(place.target);
    file.directory_ =
        file.target_.has_parent_path() ? file.target_.parent_path() : std::filesystem::path(".");
    file.directory_file_ = std::move(place.directory);
    struct stat directory {};
    const bool directory_known = ::fstat(file.directory_file_.descriptor(), &directory) == 0;
    if (as_root && !directory_known) {
        return std::unexpected(last_errno_error());
    }
    const bool replaceable = !exists || !directory_known || !sticky_directory_keeps(directory, existing);

    // A mode to set, or the bits of the file replaced, are set exactly once
    // the file exists; until then it is the owner's alone. A file with
    // neither gets the usual bits as it is created.
    const mode_t creation_mode = (mode || exists) ? 0600 : 0666;
    NewFile created;
    const int error =
        replaceable ? open_new(file.directory_file_.descriptor(), creation_mode, created) : EACCES;
    if (error != 0) {
        if (!exists || !refused_for_lack_of_permission(error)) {
            return std::unexpected(errno_error(error));
        }
        // The directory takes no new file: the file itself is rewritten,
        // without the safety of a rename.
        file.way_ = Way::rewritten;
        file.file_ = File(::openat(file.directory_file_.descriptor(), place.name.c_str(),
                                   O_WRONLY | O_CLOEXEC | O_NOCTTY | (as_root ? O_NOFOLLOW : 0)));
        const int open_error = errno;
        (void)file.directory_file_.close();
        if (!file.file_.is_open()) {
            return std::unexpected(errno_error(open_error));
        }
        if (mode && (existing.st_mode & 07777) != *mode && ::fchmod(file.file_.descriptor(), *mode) != 0) {
            return std::unexpected(last_errno_error());
        }
        return file;
    }
    file.file_ = std::move(created.file);
    file.named_ = std::move(created.name);
    file.interrupt_slot_ = created.slot;
    // Root writing a user's file: before it takes the old one's place, the
    // new file is made the old one's owner's (or, new, the directory's), so
    // that the user is not locked out of it.
    if (as_root && ::fchown(file.file_.descriptor(), exists ? existing.st_uid : directory.st_uid,
                            exists ? existing.st_gid : directory.st_gid) != 0) {
        return std::unexpected(last_errno_error());
    }
    if (!mode && exists) {
        mode = existing.st_mode & 07777;
    }
    if (mode && ::fchmod(file.file_.descriptor(), *mode) != 0) {
        return std::unexpected(last_errno_error());
    }
    return file;
}

Result<std::filesystem::path> replacement_target(const std::filesystem::path& path, Ownership ownership) {
    if (ownership == Ownership::kept && running_as_root()) {
        OV_TRY_ASSIGN(const Reached reached, reach_as_root(path, MissingDirectory::fail));
        return reached.path;
    }
    return replacement_target(path);
}

ReplacementFile::~ReplacementFile() {
    (void)file_.close();
    if (!named_.empty()) {
        ::unlinkat(directory_file_.descriptor(), named_.c_str(), 0);
    }
    forget_for_interrupt(interrupt_slot_);
}

Status ReplacementFile::put_in_place() {
    if (named_.empty()) {
        // Give the unnamed file a name beside the target, then move it over.
        std::random_device random;
        const std::string self = fmt::format("/proc/self/fd/{}", file_.descriptor());
        for (int attempt = 0; attempt < k_name_attempts && named_.empty(); ++attempt) {
            const std::string name = fresh_name(random);
            const SignalsHeld held;
            if (::linkat(AT_FDCWD, self.c_str(), directory_file_.descriptor(), name.c_str(),
                         AT_SYMLINK_FOLLOW) == 0) {
                named_ = name;
                interrupt_slot_ = remember_for_interrupt(directory_file_.descriptor(), name);
            } else if (errno != EEXIST) {
                return std::unexpected(last_errno_error());
            }
        }
        if (named_.empty()) {
            return std::unexpected(errno_error(EEXIST));
        }
    }
    OV_TRY(file_.close());
    const int directory_fd = directory_file_.descriptor();
    if (::renameat(directory_fd, named_.c_str(), directory_fd, target_.filename().c_str()) != 0) {
        return std::unexpected(last_errno_error());
    }
    named_.clear();
    forget_for_interrupt(interrupt_slot_);
    // Make the rename itself durable; a failure here loses nothing.
    const File directory(::openat(directory_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.is_open()) {
        ::fsync(directory.descriptor());
    }
    return {};
}

}  // namespace support::platform
