#include <support/harness.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#if !defined(_WIN32)
#include <cerrno>
#include <cstdlib>
#include <cstring>
#endif

// The temporary directories and whole-file helpers of the harness, which
// the unit tests use on every platform.
namespace test_support {

namespace fs = std::filesystem;

namespace {

fs::path make_temporary_directory() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
#if defined(_WIN32)
    if (ec) {
        throw std::runtime_error("no temporary directory: " + ec.message());
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / ("ov-test-" + std::to_string(random()));
        if (fs::create_directory(candidate, ec)) {
            return candidate;
        }
    }
    throw std::runtime_error("cannot create a temporary directory in " + base.string());
#else
    if (ec) {
        base = "/tmp";
    }
    std::string pattern = (base / "ov-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    }
    return pattern;
#endif
}

}  // namespace

TempDir::TempDir() : path_(make_temporary_directory()) {}

TempDir::~TempDir() {
    if (!path_.empty()) {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
}

TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
    if (this != &other) {
        if (!path_.empty()) {
            std::error_code ec;
            fs::remove_all(path_, ec);
        }
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

void write_file(const fs::path& path, const std::string& contents) {
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << contents;
    if (!file) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : -1;
    std::string contents(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    // One read of the size the file has, not a stream grown piece by piece.
    if (size < 0 || !file.seekg(0) || !file.read(contents.data(), size)) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return contents;
}

std::set<std::string> entry_names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

unsigned mode_of(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec) {
        ADD_FAILURE() << "cannot read the mode of " << path << ": " << ec.message();
        return 0;
    }
    return static_cast<unsigned>(status.permissions()) & 07777U;
}

}  // namespace test_support
