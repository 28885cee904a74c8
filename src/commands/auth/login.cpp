#include <curl/curl.h>
#include <fmt/format.h>
#include <string.h>

#include <array>
#include <commands/auth/login.hpp>
#include <config/instances.hpp>
#include <cstring>
#include <ov/client.hpp>
#include <ov/models.hpp>
#include <support/console.hpp>
#include <support/fatal.hpp>
#include <support/http_status.hpp>
#include <support/output.hpp>
#include <support/unicode.hpp>
#include <support/url.hpp>

namespace commands::auth::login {
namespace {

constexpr std::string_view k_me_path = "/api/users/me?fields=login,fullName";

// What came back from the token check. Without a complete header block
// there is no reply at all (a transport error instead).
struct Reply {
    std::uint16_t status = 0;
    std::string body;
    // Set when the body could not be read to its end.
    std::optional<support::Error> body_error;
};

// The request headers; one of them carries the token, so their text is
// wiped before it is freed.
struct HeaderList {
    curl_slist* head = nullptr;
    HeaderList() = default;
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    ~HeaderList() {
        for (curl_slist* node = head; node != nullptr; node = node->next) {
            ::explicit_bzero(node->data, std::strlen(node->data));
        }
        curl_slist_free_all(head);
    }
    bool append(std::string line) {
        curl_slist* next = curl_slist_append(head, line.c_str());
        support::wipe(line);
        if (next == nullptr) {
            return false;
        }
        head = next;
        return true;
    }
};

struct Transfer {
    CURL* easy = nullptr;
    std::string body;
    std::optional<std::uint16_t> status;  // set once a final header block has ended
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<Transfer*>(user)->body.append(data, size * count);
    return size * count;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &code);
        // An informational answer (100 Continue) is followed by the real one.
        if (code >= 200 && code <= 999) {
            transfer->status = static_cast<std::uint16_t>(code);
        }
    }
    return size * count;
}

// The library's failure: its general description, over its specific one
// when that says more.
support::Error transfer_error(CURLcode code, const char* detail) {
    support::Error error;
    if (detail != nullptr && *detail != '\0' && std::string_view(detail) != curl_easy_strerror(code)) {
        error.chain.emplace_back(detail);
    }
    error.chain.emplace_back(curl_easy_strerror(code));
    return error;
}

struct EasyHandle {
    CURL* handle = nullptr;
    EasyHandle() {
        static const CURLcode k_global = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (k_global != CURLE_OK) {
            support::fatal(
                fmt::format("Failed initialising the HTTP client: {}", curl_easy_strerror(k_global)));
        }
        handle = curl_easy_init();
        if (handle == nullptr) {
            support::fatal("Failed initialising the HTTP client: no transfer handle could be created");
        }
    }
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;
    ~EasyHandle() { curl_easy_cleanup(handle); }
};

// One GET of `url` with the token, on a handle of its own: the library's
// defaults (no time-out, no redirects followed), one attempt.
// Owns a parsed URL.
struct ParsedUrl {
    CURLU* handle = curl_url();
    ParsedUrl() = default;
    ParsedUrl(const ParsedUrl&) = delete;
    ParsedUrl& operator=(const ParsedUrl&) = delete;
    ~ParsedUrl() { curl_url_cleanup(handle); }
};

support::Result<Reply> get_once(const std::string& url, std::string_view token) {
    EasyHandle easy;
    ParsedUrl parsed;
    if (parsed.handle == nullptr) {
        return std::unexpected(transfer_error(CURLE_OUT_OF_MEMORY, nullptr));
    }
    // No scheme is guessed: a base without one must not send the token in
    // clear text to wherever "http://" would lead.
    if (const CURLUcode rc = curl_url_set(parsed.handle, CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK) {
        return std::unexpected(support::Error{{curl_url_strerror(rc), "invalid URL"}});
    }
    HeaderList headers;
    if (!headers.append(fmt::format("Authorization: Bearer {}", token)) ||
        !headers.append("Accept: application/json")) {
        return std::unexpected(transfer_error(CURLE_OUT_OF_MEMORY, nullptr));
    }
    std::array<char, CURL_ERROR_SIZE> detail{};
    Transfer transfer{easy.handle, {}, std::nullopt};
    curl_easy_setopt(easy.handle, CURLOPT_ERRORBUFFER, detail.data());
    curl_easy_setopt(easy.handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy.handle, CURLOPT_CURLU, parsed.handle);
    curl_easy_setopt(easy.handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy.handle, CURLOPT_HTTPHEADER, headers.head);
    curl_easy_setopt(easy.handle, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy.handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy.handle, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy.handle, CURLOPT_HEADERDATA, &transfer);
    const CURLcode rc = curl_easy_perform(easy.handle);
    if (!transfer.status) {
        return std::unexpected(transfer_error(rc, detail.data()));
    }
    Reply reply{*transfer.status, std::move(transfer.body), std::nullopt};
    if (rc != CURLE_OK) {
        reply.body_error = transfer_error(rc, detail.data());
    }
    return reply;
}

std::string who(const Me& me) {
    if (me.fullName && !me.fullName->empty()) {
        return fmt::format("{} ({})", me.login, *me.fullName);
    }
    return me.login;
}

}  // namespace

std::string normalize_base_url(std::string_view text) {
    return std::string(support::url::without_trailing_slashes(support::unicode::trim(text)));
}

support::Result<Me> verify_token(std::string_view base, std::string_view token) {
    const std::string url = fmt::format("{}{}", base, k_me_path);
    OV_TRY_ASSIGN(const Reply reply,
                  support::with_context(get_once(url, token), [&] { return fmt::format("GET {}", url); }));
    if (reply.status == 401 || reply.status == 403) {
        return std::unexpected(
            support::make_error(fmt::format("token rejected by {} (HTTP {}); not saved", base,
                                            support::http_status::describe(reply.status))));
    }
    const std::string parse_context = fmt::format("parse {} response", url);
    if (reply.status < 200 || reply.status > 299) {
        const std::string body = reply.body_error ? std::string() : ov::client::lossy_utf8(reply.body);
        return std::unexpected(
            support::make_error(fmt::format("unexpected response from {} (HTTP {}): {}", base,
                                            support::http_status::describe(reply.status), body)));
    }
    if (reply.body_error) {
        return std::unexpected(support::context(*reply.body_error, parse_context));
    }
    auto me = ov::models::from_json<Me>(reply.body);
    if (!me) {
        return std::unexpected(support::context(support::make_error(me.error().to_string()), parse_context));
    }
    return std::move(*me);
}

support::Result<LoginTarget> prepare_target(const std::optional<std::filesystem::path>& config_path,
                                            const std::optional<std::string>& instance,
                                            std::string_view base) {
    if (config_path) {
        OV_TRY_ASSIGN(auto config, ::config::Config::load_or_default(*config_path));
        return LoginTarget{std::move(config),
                           ::config::ConfigSource{::config::ConfigSource::File{*config_path}}, false};
    }
    OV_TRY_ASSIGN(const auto store, ::config::instances::Instances::on_disk());
    std::string name;
    if (instance && !support::unicode::trim(*instance).empty()) {
        name = std::string(support::unicode::trim(*instance));
    } else {
        OV_TRY_ASSIGN(name,
                      support::with_context(::config::instances::derive_instance_from_url(base),
                                            "could not derive instance name from --base-url; pass --instance "
                                            "<name> explicitly"));
    }
    // The name becomes a file name inside the store ("a/../../x" would leave
    // it), and the first login makes it the default: check it every time.
    OV_TRY(::config::instances::validate_instance_name(name));
    OV_TRY_ASSIGN(auto config, ::config::Config::load_or_default(store.instance_path(name)));
    OV_TRY_ASSIGN(const auto pointer, store.read_default_pointer());
    const bool became_default = !pointer.has_value();
    return LoginTarget{std::move(config),
                       ::config::ConfigSource{::config::ConfigSource::Instance{std::move(name)}},
                       became_default};
}

support::Status run(const cli::AuthLoginArgs& args, std::optional<std::filesystem::path> config_path,
                    std::optional<std::string> instance) {
    const std::string base = normalize_base_url(args.base_url);
    OV_TRY_ASSIGN(auto typed, support::with_context(support::console::read_hidden_line("API token: "),
                                                    "read token from stdin"));
    support::SecretString token(std::string(support::unicode::trim(typed.expose())));
    typed.clear();
    if (token.empty()) {
        return std::unexpected(support::make_error("token is empty"));
    }
    OV_TRY_ASSIGN(const Me me, verify_token(base, token.expose()));
    OV_TRY_ASSIGN(LoginTarget target, prepare_target(config_path, instance, base));
    target.config.url = base;
    target.config.token = std::move(token);
    OV_TRY(target.config.save_to(target.source));
    support::output::println(fmt::format("Authenticated as {} on {}", who(me), base));
    support::output::println(fmt::format("Saved credentials to {}", target.source.label()));
    if (target.became_default) {
        const std::string& name = std::get<::config::ConfigSource::Instance>(target.source.value).name;
        OV_TRY_ASSIGN(const auto store, ::config::instances::Instances::on_disk());
        OV_TRY(store.write_default_pointer(name));
        support::output::println(fmt::format("Set default instance to '{}'", name));
    }
    return {};
}

}  // namespace commands::auth::login
