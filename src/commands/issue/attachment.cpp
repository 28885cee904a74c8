#include <commands/issue/attachment.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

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
#include <support/platform/files.hpp>
#include <support/platform/replacement_file.hpp>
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

bool names_regular_file(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool names_directory(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Where `get` writes without `--output`, or into the directory `--output`
// names: the attachment's name in that directory. The name is the tracker's
// text, so only its last component counts: "../x" or "a/b" must not write
// outside it, and "NUL" or "con.txt" must not reach a device on Windows.
support::Result<std::filesystem::path> default_destination(const std::string& name,
                                                           const std::filesystem::path& dir) {
    const std::filesystem::path last = support::fs::path_from_utf8(name).filename();
    if (last.empty() || last == "." || last == ".." || name.find('\0') != std::string::npos ||
        support::platform::names_device(dir / last)) {
        return std::unexpected(support::make_error(
            fmt::format("attachment name `{}` names no file to save to; pass --output <path>", name)));
    }
    return dir / last;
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
    if (!names_regular_file(args.file)) {
        return std::unexpected(support::make_error(fmt::format("{} is not a regular file", shown)));
    }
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

    // The download goes to a new file that replaces the destination only
    // once it is complete, so a failure leaves an existing file as it was
    // (where the destination can be replaced at all; a device or pipe gets
    // the bytes as they come).
    OV_TRY_ASSIGN(auto file, support::with_context(support::platform::ReplacementFile::create(destination),
                                                   write_context));
    std::optional<support::Error> write_failed;
    const ov::client::BodySink sink = [&](std::string_view piece) {
        support::Status written = file.write(piece);
        if (!written) {
            write_failed = std::move(written).error();
        }
        return !write_failed;
    };
    auto downloaded = ov::api::download_attachment(client, found->url, sink);
    if (write_failed) {
        return std::unexpected(support::context(std::move(*write_failed), write_context()));
    }
    OV_TRY_ASSIGN(const std::uint64_t count,
                  support::with_context(std::move(downloaded), fmt::format("download {}", found->url)));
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
