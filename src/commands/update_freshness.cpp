// Whether the published build is newer than the running one.
#include <commands/update.hpp>

#include <build/version.hpp>
#include <support/datetime.hpp>
#include <support/http_status.hpp>
#include <support/url.hpp>

namespace commands::update {

namespace {

// A HEAD answer has no body worth reading.
constexpr std::size_t k_max_head_body = 64 * 1024;

// Tab and visible ASCII only, as a header value must be to be read as text.
bool is_plain_text(std::string_view value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<bool> compare_build_dates(std::string_view last_modified, std::string_view build_time) {
    const auto remote = support::datetime::parse_rfc2822(last_modified);
    const auto local = support::datetime::parse_rfc3339(build_time);
    if (!remote || !local) {
        return std::nullopt;
    }
    return *remote > *local;
}

bool download_wanted(const ov::client::PlainResponse& head, std::string_view build_time) {
    if (!support::http_status::is_success(head.status)) {
        return true;
    }
    const std::optional<std::string> last_modified = head.header("Last-Modified");
    if (!last_modified || !is_plain_text(*last_modified)) {
        return true;
    }
    return compare_build_dates(*last_modified, build_time).value_or(true);
}

support::Result<bool> remote_newer_than_baked(const std::string& url) {
    OV_TRY_ASSIGN(
        const ov::client::PlainResponse head,
        support::with_context(ov::client::send_plain(ov::client::PlainMethod::head, url, k_max_head_body),
                              "HEAD " + support::url::without_password(url)));
    return download_wanted(head, build::k_build_time);
}

}  // namespace commands::update
