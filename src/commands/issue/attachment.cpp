#include <commands/issue/attachment.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include <fmt/format.h>
#include <fmt/printf.h>

#include <commands/context.hpp>
#include <commands/issue_id.hpp>
#include <commands/outcome.hpp>
#include <commands/render.hpp>
#include <ov/api.hpp>
#include <ov/output.hpp>
#include <runtime.hpp>
#include <support/fs.hpp>
#include <support/output.hpp>
#include <support/overloaded.hpp>
#include <support/platform/file.hpp>
#include <support/platform/files.hpp>
#include <support/platform/replacement_file.hpp>
#include <support/platform/scratch_file.hpp>
#include <support/table.hpp>

namespace commands::issue::attachment {

namespace {

struct Unit {
    std::int64_t bytes;
    std::string_view name;
};

constexpr Unit k_units[] = {{1LL << 30, "GB"}, {1LL << 20, "MB"}, {1LL << 10, "KB"}};

support::Status list(const cli::IssueAttachmentListArgs& args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_issue_id(args.issue_id));
    OV_TRY_ASSIGN(
        const auto attachments,
        support::with_context(ov::api::list_attachments(client, args.issue_id), "list attachments"));
    if (print_json_or_empty(args.json, attachments, fmt::format("No attachments on {}.", args.issue_id))) {
        return {};
    }
    support::table::Table table{{"ID", "NAME", "SIZE", "CREATED"}, {}};
    for (const ov::models::Attachment& attachment : attachments) {
        table.rows.push_back({attachment.id, attachment.name, format_size(attachment.size),
                              ov::output::format_millis(attachment.created)});
    }
    support::output::print_table(table);
    return {};
}

// Succeeds when `path` names a regular file to upload. A missing path, or one
// that cannot be examined, fails with the system's reason, as opening the
// file gives it.
support::Status check_regular_file(const std::filesystem::path& path, const std::string& shown) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::is_regular_file(status)) {
        return {};
    }
    if (!std::filesystem::exists(status)) {
        if (auto opened = support::platform::open_for_reading(path); !opened) {
            return std::unexpected(
                support::context(std::move(opened).error(), fmt::format("read {}", shown)));
        }
    }
    return std::unexpected(support::make_error(fmt::format("{} is not a regular file", shown)));
}

bool names_directory(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Where `get` writes without `--output`, or into the directory `--output`
// names: the attachment's name in that directory. The name is the tracker's
// text, so only its last component counts: "../x" or "a/b" must not write
// outside it; and on Windows "NUL" or "con.txt" must not reach a device, nor
// "a.txt." be saved as "a.txt" or "q?.txt" fail only once downloaded.
support::Result<std::filesystem::path> default_destination(const std::string& name,
                                                           const std::filesystem::path& dir) {
    const std::filesystem::path last = support::fs::path_from_utf8(name).filename();
    if (last.empty() || last == "." || last == ".." || name.find('\0') != std::string::npos ||
        !support::platform::keeps_file_name(dir / last)) {
        return std::unexpected(support::make_error(
            fmt::format("attachment name `{}` names no file to save to; pass --output <path>", name)));
    }
    return dir / last;
}

// Fails with "directory {dir} does not exist" when the directory that a file
// written at `destination` goes into is missing ("downloads" of "downloads/"
// too), where the system would only say "No such file or directory".
support::Status check_directory_exists(const std::filesystem::path& destination) {
    const std::filesystem::path dir = destination.parent_path();
    if (!dir.empty() && support::fs::is_missing(dir)) {
        return std::unexpected(
            support::make_error(fmt::format("directory {} does not exist", support::fs::utf8_of(dir))));
    }
    return {};
}

// The most a download may hold: the size the listing gave, 0 when that is negative.
std::uint64_t listed_size(const ov::models::Attachment& attachment) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(attachment.size, 0));
}

std::string too_long_text(std::uint64_t size) {
    return fmt::format("the download is longer than the attachment's listed size of {} bytes", size);
}

// Write the first `count` bytes of `held` to `file`.
support::Status copy_held(const support::platform::File& held, std::uint64_t count,
                          support::platform::ReplacementFile& file) {
    std::vector<char> buffer(64 * 1024);
    for (std::uint64_t offset = 0; offset < count;) {
        const std::span<char> span(
            buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), count - offset)));
        OV_TRY_ASSIGN(const std::size_t got, support::platform::read_at(held, span, offset));
        if (got == 0) {
            return std::unexpected(support::make_error("the held download ended early"));
        }
        OV_TRY(file.write(std::string_view(buffer.data(), got)));
        offset += got;
    }
    return {};
}

}  // namespace

support::Status run(cli::IssueAttachmentCommands commands, const ::config::Config& config) {
    return std::visit(support::Overloaded{
                          [&](const cli::IssueAttachmentListArgs& args) { return list(args, config); },
                          [&](const cli::IssueAttachmentAddArgs& args) { return add(args, config); },
                          [&](const cli::IssueAttachmentGetArgs& args) { return get(args, config); },
                          [&](const cli::IssueAttachmentRemoveArgs& args) { return remove(args, config); },
                      },
                      commands);
}

std::string format_size(std::int64_t size) {
    const std::int64_t bytes = std::max<std::int64_t>(size, 0);
    for (const Unit& unit : k_units) {
        if (bytes >= unit.bytes) {
            // printf rounds the exact binary value to nearest, ties to even.
            return fmt::format(
                "{} {}", fmt::sprintf("%.2f", static_cast<double>(bytes) / static_cast<double>(unit.bytes)),
                unit.name);
        }
    }
    return fmt::format("{} B", bytes);
}

support::Status add(const cli::IssueAttachmentAddArgs& args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_issue_id(args.issue_id));
    const std::string shown = support::fs::utf8_of(args.file);
    OV_TRY(check_regular_file(args.file, shown));
    if (runtime::is_dry_run()) {
        outcome::print_dry_run(fmt::format("attach {} to {}.", shown, args.issue_id));
        return {};
    }
    OV_TRY_ASSIGN(const auto stored,
                  support::with_context(ov::api::upload_attachment(client, args.issue_id, args.file),
                                        fmt::format("upload {}", shown)));
    const std::string& name = stored.empty() ? shown : stored.front().name;
    outcome::print_line(fmt::format("Attached {} to {}.", name, args.issue_id));
    return {};
}

support::Status get(const cli::IssueAttachmentGetArgs& args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_issue_id(args.issue_id));
    OV_TRY_ASSIGN(const auto attachments,
                  support::with_context(ov::api::list_attachments(client, args.issue_id),
                                        "list attachments to find target"));
    const auto found = std::find_if(attachments.begin(), attachments.end(),
                                    [&](const ov::models::Attachment& a) { return a.name == args.name; });
    if (found == attachments.end()) {
        return std::unexpected(
            support::make_error(fmt::format("no attachment named `{}` on {}", args.name, args.issue_id)));
    }
    if (!ov::api::attachment_download_path(client.base_url, found->url)) {
        return std::unexpected(
            support::make_error(fmt::format("attachment {} has no download url", found->name)));
    }
    std::filesystem::path destination;
    if (args.output && !names_directory(*args.output)) {
        destination = *args.output;
    } else {
        // A directory given takes the file under the name it would get in
        // the current directory.
        OV_TRY_ASSIGN(destination, default_destination(found->name, args.output.value_or("")));
    }
    const std::string shown = support::fs::utf8_of(destination);
    const auto write_context = [&] { return fmt::format("write {}", shown); };
    const auto download_context = [&] { return fmt::format("download {}", found->url); };
    OV_TRY(support::with_context(check_directory_exists(destination), write_context));

    // The download goes to a new file that replaces the destination only
    // once it is complete, so a failure leaves an existing file as it was
    // (where the destination can be replaced at all; a device or pipe gets
    // the bytes as they come). A file that can only be rewritten in place
    // waits for the whole download, held in a scratch file meanwhile.
    OV_TRY_ASSIGN(auto file, support::with_context(support::platform::ReplacementFile::create(destination),
                                                   write_context));
    std::optional<support::platform::File> held;
    if (file.rewrites_in_place()) {
        OV_TRY_ASSIGN(held, support::with_context(support::platform::open_scratch_file(),
                                                  "hold the download in a temporary file"));
    }
    // A tracker (or what stands in its way) may send more than it listed,
    // without end: no more than the listed size is taken.
    const std::uint64_t limit = listed_size(*found);
    std::uint64_t received = 0;
    bool too_long = false;
    std::optional<support::Error> write_failed;
    const ov::client::BodySink sink = [&](std::string_view piece) {
        if (piece.size() > limit - received) {
            too_long = true;
            return false;
        }
        received += piece.size();
        support::Status written = held ? support::platform::write_all(*held, piece) : file.write(piece);
        if (!written) {
            write_failed = std::move(written).error();
        }
        return !write_failed;
    };
    auto downloaded = ov::api::download_attachment(client, found->url, sink);
    if (write_failed) {
        return std::unexpected(support::context(std::move(*write_failed), write_context()));
    }
    if (too_long) {
        return std::unexpected(
            support::context(support::make_error(too_long_text(limit)), download_context()));
    }
    OV_TRY_ASSIGN(const std::uint64_t count,
                  support::with_context(std::move(downloaded), download_context()));
    if (held) {
        OV_TRY(support::with_context(copy_held(*held, count, file), write_context));
    }
    OV_TRY(support::with_context(file.commit(), write_context));
    support::output::println(fmt::format("Saved {} ({} bytes) to {}.", found->name, count, shown));
    return {};
}

support::Status remove(const cli::IssueAttachmentRemoveArgs& args, const ::config::Config& config) {
    OV_TRY_ASSIGN(const auto client, client_from_cfg(config));
    OV_TRY(require_issue_id(args.issue_id));
    OV_TRY(require_id(args.attachment_id, IdRole::attachment));
    if (runtime::is_dry_run()) {
        outcome::print_dry_run(
            fmt::format("remove attachment {} from {}.", args.attachment_id, args.issue_id));
        return {};
    }
    const std::string path =
        fmt::format("/api/issues/{}/attachments/{}", ov::client::encode_component(args.issue_id),
                    ov::client::encode_component(args.attachment_id));
    OV_TRY(support::with_context(client.delete_ignore(path),
                                 fmt::format("delete attachment {}", args.attachment_id)));
    outcome::print_line(fmt::format("Removed attachment {} from {}.", args.attachment_id, args.issue_id));
    return {};
}

}  // namespace commands::issue::attachment
