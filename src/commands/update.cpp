#include <commands/update.hpp>

#include <build/version.hpp>
#include <support/fs.hpp>
#include <support/http_status.hpp>
#include <support/log.hpp>
#include <support/output.hpp>
#include <support/platform/child.hpp>
#include <support/platform/files.hpp>
#include <support/platform/self.hpp>
#include <support/platform/self_replace.hpp>
#include <support/platform/sha256.hpp>
#include <support/unicode.hpp>
#include <support/url.hpp>

#include <fmt/format.h>

#include <chrono>

namespace commands::update {

namespace {

constexpr std::string_view k_log_target = "ov::commands::update";
// The largest build a registry can make this program download.
constexpr std::size_t k_max_asset_bytes = std::size_t{512} << 20;
// A new build's `--version` answers at once with a line; one that takes
// longer or says more than this is ended and fails the smoke test.
constexpr support::platform::ChildLimits k_smoke_test_limits{std::chrono::seconds(5), 8 * 1024};

// The error on one line, outermost message first, the links joined by ": ".
std::string one_line(const support::Error& error) {
    std::string out;
    for (auto it = error.chain.rbegin(); it != error.chain.rend(); ++it) {
        if (!out.empty()) {
            out += ": ";
        }
        out += *it;
    }
    return out;
}

support::Error no_registry_error() {
    return support::make_error(
        "no package registry was set when this ov was built (ORVANTA_UPDATE_URL); pass --url <registry base "
        "URL>");
}

// Stream the build at `url` into `file` (the new file `path`), digesting it
// as it arrives; its SHA-256 digest. Messages show `url` without its password.
support::Result<std::string> download(const std::string& url, support::platform::NewExecutable& file,
                                      const std::filesystem::path& path) {
    namespace client = ov::client;
    const std::string shown = support::url::without_password(url);
    support::Result<support::platform::Sha256Stream> digest = support::platform::Sha256Stream::create();
    if (!digest) {
        return std::unexpected(support::make_error("the SHA-256 digest is not available"));
    }
    std::optional<support::Error> write_error;
    bool digest_failed = false;
    const client::BodySink sink = [&](std::string_view piece) {
        if (!digest->add(piece)) {
            digest_failed = true;
            return false;
        }
        support::Status written = file.write(piece);
        if (!written) {
            write_error = std::move(written).error();
        }
        return !write_error;
    };
    OV_TRY_ASSIGN(
        const client::PlainResponse response,
        support::with_context(client::send_plain({.url = url, .max_body = k_max_asset_bytes, .sink = &sink}),
                              "GET " + shown));
    if (!support::http_status::is_success(response.status)) {
        return std::unexpected(support::context(
            client::into_error(client::ClientError{client::ClientError::Status{
                response.status, shown, response.body_error ? std::string() : response.body}}),
            "download " + shown));
    }
    if (write_error) {
        return std::unexpected(
            support::context(std::move(*write_error), fmt::format("write {}", support::fs::utf8_of(path))));
    }
    if (digest_failed) {
        return std::unexpected(support::make_error("the SHA-256 digest of the download failed"));
    }
    if (response.body_error) {
        return std::unexpected(support::context(
            client::into_error(
                client::ClientError{client::ClientError::Transport{shown, *response.body_error}}),
            "read body from " + shown));
    }
    const support::Result<support::platform::Sha256Digest> done = digest->finish();
    if (!done) {
        return std::unexpected(support::make_error("the SHA-256 digest of the download failed"));
    }
    return hex_of(*done);
}

// The banner without the program's name in front.
std::string version_of(std::string_view banner) {
    constexpr std::string_view k_name = "ov ";
    if (banner.starts_with(k_name)) {
        banner.remove_prefix(k_name.size());
    }
    return std::string(banner);
}

std::string trimmed_text(std::string_view bytes) {
    return std::string(support::unicode::trim(support::unicode::lossy(bytes)));
}

}  // namespace

std::optional<std::string> choose_base(const std::optional<std::string>& url, std::string_view built_in) {
    if (url && !support::unicode::trim(*url).empty()) {
        return *url;
    }
    if (!built_in.empty()) {
        return std::string(built_in);
    }
    return std::nullopt;
}

std::string build_download_url(std::string_view base, std::string_view asset) {
    return fmt::format("{}/latest/{}", support::url::without_trailing_slashes(base), asset);
}

std::filesystem::path new_file_path(const std::filesystem::path& exe) {
    std::filesystem::path path = exe;
    path.replace_extension("new");
    if (path == exe) {
        path += ".new";
    }
    return path;
}

support::Status check_writable(const std::filesystem::path& dir) {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto nanos =
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
    const std::filesystem::path probe =
        dir / fmt::format(".ov-update-probe-{}-{}", support::platform::process_id(), nanos);
    const auto created = support::platform::create_new_file(probe);
    if (created && *created == support::platform::NewFile::created) {
        std::error_code ignored;
        std::filesystem::remove(probe, ignored);
        return {};
    }
    if (created) {
        return std::unexpected(
            support::make_error(fmt::format("permission denied: cannot write to {}. Re-run from an "
                                            "Administrator prompt, or move the binary to "
                                            "a directory you own (e.g. `%USERPROFILE%\\bin\\ov.exe`).",
                                            support::fs::utf8_of(dir))));
    }
    return std::unexpected(support::context(
        created.error(), fmt::format("probe write access for {}", support::fs::utf8_of(dir))));
}

support::Result<std::string> verify_installed_binary(const std::filesystem::path& exe) {
    const std::string shown = support::fs::utf8_of(exe);
    OV_TRY_ASSIGN(
        const support::platform::Captured captured,
        support::with_context(support::platform::run_captured(exe, {"--version"}, k_smoke_test_limits),
                              [&] { return fmt::format("spawn {} --version", shown); }));
    switch (captured.cut) {
        case support::platform::Cut::none:
            break;
        case support::platform::Cut::time:
            return std::unexpected(support::make_error(fmt::format(
                "{} --version did not finish within {} seconds and was ended", shown,
                std::chrono::duration_cast<std::chrono::seconds>(k_smoke_test_limits.time).count())));
        case support::platform::Cut::output:
            return std::unexpected(
                support::make_error(fmt::format("{} --version printed more than {} KiB and was ended", shown,
                                                k_smoke_test_limits.output_bytes / 1024)));
        case support::platform::Cut::interrupt:
            return std::unexpected(support::make_error(
                fmt::format("{} --version was ended because the update was interrupted", shown)));
    }
    if (!captured.success) {
        std::string err = trimmed_text(captured.err);
        if (err.empty()) {
            err = "no stderr";
        }
        return std::unexpected(
            support::make_error(fmt::format("{} --version exited with {}: {}", shown, captured.status, err)));
    }
    std::string banner = trimmed_text(captured.out);
    if (banner.empty()) {
        return std::unexpected(support::make_error(
            fmt::format("{} --version produced no output (expected the version banner)", shown)));
    }
    return banner;
}

support::Status run(const cli::UpdateArgs& args) {
    const std::optional<std::string> base = choose_base(args.url, build::k_update_url);
    if (!base) {
        return std::unexpected(no_registry_error());
    }
    const std::optional<std::string_view> asset = support::platform::asset_name();
    if (!asset) {
        return std::unexpected(support::make_error(
            fmt::format("no prebuilt binary published for the current platform at {}", *base)));
    }
    const std::string download_url = build_download_url(*base, *asset);
    const std::string shown_url = support::url::without_password(download_url);

    OV_TRY_ASSIGN(const std::filesystem::path exe,
                  support::with_context(support::platform::current_executable(), "locate current binary"));
    if (exe.empty() || exe == exe.root_path()) {
        return std::unexpected(support::make_error(
            fmt::format("current binary {} has no parent dir", support::fs::utf8_of(exe))));
    }
    OV_TRY(check_writable(exe.parent_path()));

    support::output::println(fmt::format("Updating from {}", shown_url));
    if (args.dry_run) {
        support::output::println("(dry-run) would download and replace the running binary");
        return {};
    }

    if (!args.force) {
        const support::Result<bool> newer = remote_newer_than_baked(download_url);
        if (newer && !*newer) {
            support::output::println(fmt::format(
                "Already up to date (built {}). Pass `--force` to reinstall anyway.", build::k_build_time));
            return {};
        }
        if (!newer) {
            support::log::debug(
                k_log_target,
                fmt::format("freshness check failed, continuing with download: {}", one_line(newer.error())));
        }
    }

    // Written as it arrives, and removed again unless it is verified and finished.
    const std::filesystem::path new_file = new_file_path(exe);
    const auto write_context = [&] { return fmt::format("write {}", support::fs::utf8_of(new_file)); };
    OV_TRY_ASSIGN(
        support::platform::NewExecutable file,
        support::with_context(support::platform::NewExecutable::create(new_file, exe), write_context));
    OV_TRY_ASSIGN(const std::string digest, download(download_url, file, new_file));
    OV_TRY(verify_checksum(download_url, digest));
    OV_TRY(support::with_context(file.finish(), write_context));

    OV_TRY(support::with_context(support::platform::install_keeping_previous(new_file, exe), [&] {
        return fmt::format("swap {} into place at {}", support::fs::utf8_of(new_file),
                           support::fs::utf8_of(exe));
    }));
    // The old program stays at hand until the new one has shown that it runs.
    const support::Result<std::string> banner = verify_installed_binary(exe);
    if (!banner) {
        const support::Status restored = support::platform::restore_previous_executable(exe);
        if (!restored) {
            return std::unexpected(support::context(
                banner.error(),
                fmt::format(
                    "smoke test of the new binary at {} failed, and the previous program could not be put "
                    "back ({}); it is at {}",
                    support::fs::utf8_of(exe), one_line(restored.error()),
                    support::fs::utf8_of(support::platform::moved_aside_path(exe)))));
        }
        return std::unexpected(support::context(
            banner.error(),
            fmt::format("smoke test of the new binary at {} failed; the previous program was put back",
                        support::fs::utf8_of(exe))));
    }
    support::platform::drop_previous_executable(exe);
    support::output::println(fmt::format("Updated {}", support::fs::utf8_of(exe)));
    support::output::println(fmt::format("  from: {}", build::k_version_text));
    support::output::println(fmt::format("  to:   {}", version_of(*banner)));
    return {};
}

}  // namespace commands::update
