// POSIX only: the tests serve from a raw socket server of their own (the
// Windows client talks to the fake tracker in the end-to-end runs instead).

#include <ov/api/error.hpp>
#include <ov/client.hpp>
#include <ov/decoding.hpp>
#include <ov/plain_request.hpp>
#include <support/debug_quote.hpp>
#include <support/log.hpp>
#include <support/raw_server.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using ov::client::Client;
using ov::client::ClientError;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* k_token = "perm:secret-token-42";
// Reads are retried without waiting in between.
const ov::client::ClientOptions k_no_waits{.retry_waits = {}};

// ---- a scripted HTTP/1.1 server on 127.0.0.1 ----

// One request as it arrived, header lines in the order they were sent.
struct Recorded {
    std::string method;
    std::string target;
    std::vector<std::string> headers;
    std::string body;
    Clock::time_point at;
    int connection = 0;
};

// The raw bytes sent back for one request, and whether the connection is
// closed afterwards.
struct Reply {
    std::string raw;
    bool close = false;
};

const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// A complete answer; no Content-Type header when `content_type` is empty.
Reply answer(int status, std::string body, bool close = false,
             const std::string& content_type = "application/json") {
    std::string raw = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    if (!content_type.empty()) {
        raw += "Content-Type: " + content_type + "\r\n";
    }
    raw += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (close) {
        raw += "Connection: close\r\n";
    }
    return Reply{raw + "\r\n" + body, close};
}

// A head announcing `declared` body bytes, fewer bytes, then the end of the connection.
Reply cut_off(int status, std::size_t declared, std::string sent) {
    return Reply{"HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
                     "\r\nContent-Length: " + std::to_string(declared) + "\r\n\r\n" + sent,
                 true};
}

// The request is read and the connection closed without an answer.
Reply hang_up() { return Reply{"", true}; }

// An answer whose body comes in chunks of at most 1000 bytes, its length announced nowhere.
Reply chunked(int status, const std::string& body) {
    std::string raw = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
                      "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (std::size_t at = 0; at < body.size(); at += 1000) {
        const std::string piece = body.substr(at, 1000);
        raw += fmt::format("{:x}\r\n{}\r\n", piece.size(), piece);
    }
    return Reply{raw + "0\r\n\r\n", false};
}

class ScriptedServer {
  public:
    explicit ScriptedServer(std::vector<Reply> script) : script_(script.begin(), script.end()) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0) {
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
        }
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    ~ScriptedServer() {
        stop_ = true;
        thread_.join();
        for (auto& [fd, buffer] : connections_) {
            ::close(fd);
        }
        ::close(listener_);
    }

    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    std::vector<Recorded> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    int connections_accepted() const { return accepted_; }

  private:
    struct Connection {
        int index = 0;
        std::string buffer;
    };

    void serve() {
        while (!stop_) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const auto& [fd, connection] : connections_) {
                fds.push_back({fd, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0) {
                continue;
            }
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept(listener_, nullptr, nullptr);
                if (fd >= 0) {
                    connections_[fd] = Connection{++accepted_, {}};
                }
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (fds[i].revents != 0 && !read_from(fds[i].fd)) {
                    ::close(fds[i].fd);
                    connections_.erase(fds[i].fd);
                }
            }
        }
    }

    // False when the connection is to be closed.
    bool read_from(int fd) {
        char chunk[65536];
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            return false;
        }
        Connection& connection = connections_[fd];
        connection.buffer.append(chunk, static_cast<std::size_t>(got));
        while (auto request = take_request(connection)) {
            const Reply reply = next_reply();
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(std::move(*request));
            }
            if (!reply.raw.empty()) {
                ::send(fd, reply.raw.data(), reply.raw.size(), MSG_NOSIGNAL);
            }
            if (reply.close) {
                return false;
            }
        }
        return true;
    }

    std::optional<Recorded> take_request(Connection& connection) {
        const auto head_end = connection.buffer.find("\r\n\r\n");
        if (head_end == std::string::npos) {
            return std::nullopt;
        }
        Recorded request;
        request.at = Clock::now();
        request.connection = connection.index;
        std::size_t content_length = 0;
        std::size_t line_start = 0;
        bool first = true;
        while (line_start < head_end) {
            const auto line_end = connection.buffer.find("\r\n", line_start);
            const std::string line = connection.buffer.substr(line_start, line_end - line_start);
            line_start = line_end + 2;
            if (first) {
                const auto space = line.find(' ');
                request.method = line.substr(0, space);
                request.target = line.substr(space + 1, line.rfind(' ') - space - 1);
                first = false;
                continue;
            }
            request.headers.push_back(line);
            if (line.starts_with("Content-Length: ")) {
                content_length = std::stoul(line.substr(16));
            }
        }
        const std::size_t body_start = head_end + 4;
        if (connection.buffer.size() < body_start + content_length) {
            return std::nullopt;
        }
        request.body = connection.buffer.substr(body_start, content_length);
        connection.buffer.erase(0, body_start + content_length);
        return request;
    }

    Reply next_reply() {
        std::lock_guard lock(mutex_);
        if (script_.empty()) {
            return answer(418, "unscripted request");
        }
        Reply reply = std::move(script_.front());
        script_.pop_front();
        return reply;
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::map<int, Connection> connections_;
    mutable std::mutex mutex_;
    std::deque<Reply> script_;
    std::vector<Recorded> requests_;
    std::thread thread_;
};

// ---- environment ----

// Sets variables for one test and puts the old values back afterwards.
class EnvGuard {
  public:
    EnvGuard() {
        // Whatever proxies the machine running the tests uses are not ours.
        for (const char* name : {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY",
                                 "all_proxy", "NO_PROXY", "no_proxy", "REQUEST_METHOD"}) {
            unset(name);
        }
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    ~EnvGuard() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    void set(const std::string& name, const std::string& value) {
        save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name) {
        save(name);
        ::unsetenv(name.c_str());
    }

  private:
    void save(const std::string& name) {
        if (saved_.contains(name)) {
            return;
        }
        const char* value = std::getenv(name.c_str());
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

class ClientTest : public ::testing::Test {
  protected:
    EnvGuard env;
};

// The variant T of `error`; a test failure (and an empty T) when it is another.
template <class T>
const T& variant_of(const ClientError& error) {
    const auto* found = std::get_if<T>(&error.variant);
    if (found == nullptr) {
        ADD_FAILURE() << "another variant: " << ov::client::debug_string(error);
        static const T none;
        return none;
    }
    return *found;
}

std::vector<std::string> targets(const ScriptedServer& server) {
    std::vector<std::string> out;
    for (const auto& request : server.requests()) {
        out.push_back(request.method + " " + request.target);
    }
    return out;
}

// DELETE `path`, its result in the form of the other requests' results.
ov::client::ClientResult<std::string> delete_bytes(const Client& client, std::string_view path) {
    auto result = client.delete_ignore(path);
    if (!result) {
        return std::unexpected(result.error());
    }
    return std::string();
}

// An upload of `bytes`, which must outlive it, as the part `name` with the
// file name `file_name`.
ov::client::StreamedPart upload_of(const std::string& bytes, std::string name = "file",
                                   std::string file_name = "f.txt") {
    return ov::client::StreamedPart{
        std::move(name), std::move(file_name), bytes.size(),
        [&bytes](std::uint64_t offset, std::span<char> buffer) -> std::optional<std::size_t> {
            const std::size_t n = std::min(buffer.size(), bytes.size() - static_cast<std::size_t>(offset));
            std::copy_n(bytes.data() + offset, n, buffer.data());
            return n;
        }};
}

// ---- behaviour ----

TEST_F(ClientTest, TrailingSlashesOfTheBaseUrlAreDropped) {
    for (const std::string slashes : {"", "/", "///"}) {
        SCOPED_TRACE("base URL ending in '" + slashes + "'");
        ScriptedServer server({answer(404, "gone")});
        const Client client = Client::create(server.base_url() + slashes, k_token, k_no_waits);
        EXPECT_EQ(client.base_url, server.base_url());

        const auto result = client.get_bytes("/api/issues/A-1?fields=id");
        ASSERT_FALSE(result);
        EXPECT_EQ(targets(server), std::vector<std::string>{"GET /api/issues/A-1?fields=id"});
        EXPECT_EQ(ov::client::to_string(result.error()),
                  "HTTP 404 from " + server.base_url() + "/api/issues/A-1?fields=id: gone");
    }
}

TEST_F(ClientTest, EveryRequestCarriesTokenThenAcceptAndNothingOfOurOwn) {
    ScriptedServer server({answer(200, "{}"), answer(200, "bytes"), answer(200, ""), answer(200, "")});
    const Client client = Client::create(server.base_url(), k_token, k_no_waits);
    const std::string host = "Host: 127.0.0.1:" + server.base_url().substr(server.base_url().rfind(':') + 1);

    ASSERT_TRUE(client.get_with_retry(server.base_url() + "/api/a", "application/json"));
    ASSERT_TRUE(client.get_bytes("/api/b"));
    ASSERT_TRUE(client.post_ignore("/api/c", nlohmann::ordered_json{{"b", 1}, {"a", "x y"}}));
    ASSERT_TRUE(client.delete_ignore("/api/d"));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    const std::string bearer = std::string("Authorization: Bearer ") + k_token;
    EXPECT_EQ(requests[0].headers, (std::vector<std::string>{host, bearer, "Accept: application/json"}));
    EXPECT_EQ(requests[1].headers, (std::vector<std::string>{host, bearer, "Accept: */*"}));
    EXPECT_EQ(requests[2].method, "POST");
    EXPECT_EQ(requests[2].headers,
              (std::vector<std::string>{host, bearer, "Accept: application/json",
                                        "Content-Type: application/json", "Content-Length: 17"}));
    // Compact, members in the order they were built.
    EXPECT_EQ(requests[2].body, R"({"b":1,"a":"x y"})");
    EXPECT_EQ(requests[3].method, "DELETE");
    EXPECT_EQ(requests[3].headers, (std::vector<std::string>{host, bearer, "Accept: application/json"}));
    EXPECT_EQ(requests[3].body, "");
}

TEST_F(ClientTest, ReadsShareOneConnectionAndEachChangeOpensItsOwn) {
    ScriptedServer server({answer(200, "1"), answer(200, "2"), answer(200, "3"), answer(500, "4"),
                           answer(200, "5"), answer(200, "6")});
    const Client client = Client::create(server.base_url(), k_token, k_no_waits);
    EXPECT_EQ(client.get_bytes("/api/1"), "1");
    EXPECT_EQ(client.get_bytes("/api/2"), "2");
    EXPECT_TRUE(client.post_ignore("/api/3", nlohmann::ordered_json::object()));
    EXPECT_FALSE(client.delete_ignore("/api/4"));
    EXPECT_EQ(client.get_bytes("/api/5"), "5");
    EXPECT_EQ(client.get_bytes("/api/6"), "6");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[1].connection, requests[0].connection);
    EXPECT_EQ(requests[2].connection, 2);
    EXPECT_EQ(requests[3].connection, 3);
    // Later reads go on over a connection already open.
    EXPECT_EQ(requests[5].connection, requests[4].connection);
    EXPECT_EQ(server.connections_accepted(), 3);
}

// A server that closes a kept-alive connection after reading the request on
// it, and then every connection after reading its request: the library would
// send the request once more on a new connection, unasked.
TEST_F(ClientTest, ARequestIsSentOnlyAsOftenAsItsAttempts) {
    // "{method} {target}", and " (kept alive)" for a request on the first connection.
    const auto wire = [](const ScriptedServer& server) {
        std::vector<std::string> out;
        for (const auto& request : server.requests()) {
            out.push_back(request.method + " " + request.target +
                          (request.connection == 1 ? " (kept alive)" : ""));
        }
        return out;
    };
    {
        SCOPED_TRACE("a read: three attempts, three sendings");
        ScriptedServer server(
            {answer(200, "first"), hang_up(), hang_up(), hang_up(), hang_up(), answer(200, "late")});
        const Client client = Client::create(server.base_url(), k_token, k_no_waits);
        ASSERT_EQ(client.get_bytes("/api/a"), "first");
        const auto result = client.get_bytes("/api/b");
        ASSERT_FALSE(result);
        EXPECT_EQ(ov::client::to_string(result.error()),
                  "transport error to " + server.base_url() +
                      "/api/b: Server returned nothing (no headers, no data)");
        EXPECT_EQ(wire(server),
                  (std::vector<std::string>{"GET /api/a (kept alive)", "GET /api/b (kept alive)",
                                            "GET /api/b", "GET /api/b"}));
    }
    {
        SCOPED_TRACE("a read whose kept-alive connection died is not sent again by the library");
        ScriptedServer server({answer(200, "first"), hang_up(), answer(200, "second")});
        const Client client = Client::create(server.base_url(), k_token, {.read_attempts = 1});
        ASSERT_EQ(client.get_bytes("/api/a"), "first");
        const auto result = client.get_bytes("/api/b");
        ASSERT_FALSE(result);
        EXPECT_EQ(
            ov::client::into_error(result.error()).chain,
            (std::vector<std::string>{
                "the connection closed after the request was sent; it is not sent again",
                "connection closed before an answer",
                "transport error to " + server.base_url() + "/api/b: connection closed before an answer"}));
        EXPECT_EQ(wire(server),
                  (std::vector<std::string>{"GET /api/a (kept alive)", "GET /api/b (kept alive)"}));
    }
    const std::string file = "file body";
    const ov::client::StreamedPart part = upload_of(file, "file", "f.bin");
    const struct {
        const char* name;
        std::function<ov::client::ClientResult<std::string>(const Client&)> send;
        std::string method;
    } writes[] = {
        {"POST",
         [](const Client& c) {
             return c.post_json_bytes("/api/x", {{"a", 1}});
         },
         "POST"},
        {"DELETE", [](const Client& c) { return delete_bytes(c, "/api/x"); }, "DELETE"},
        {"upload", [&](const Client& c) { return c.post_streamed_bytes("/api/x", part); }, "POST"},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(std::string("a change, once: ") + w.name);
        ScriptedServer server({answer(200, "first"), hang_up(), answer(200, "{}"), answer(200, "{}")});
        const Client client = Client::create(server.base_url(), k_token, k_no_waits);
        ASSERT_EQ(client.get_bytes("/api/a"), "first");
        const auto result = w.send(client);
        ASSERT_FALSE(result);
        EXPECT_EQ(ov::client::to_string(result.error()),
                  "transport error to " + server.base_url() +
                      "/api/x: Server returned nothing (no headers, no data)");
        EXPECT_EQ(wire(server), (std::vector<std::string>{"GET /api/a (kept alive)", w.method + " /api/x"}));
    }
}

TEST_F(ClientTest, ASuccessfulChangeAnsweredWithAWebPageFails) {
    const std::string page = "<html><body>Sign in</body></html>";
    const struct {
        std::string content_type;
        std::optional<std::string> web_page;  // the media type shown, when it is one
    } cases[] = {
        {"text/html", "text/html"},
        {"text/html; charset=UTF-8", "text/html"},
        {" TEXT/HTML ;charset=utf-8", "text/html"},
        {"application/xhtml+xml", "application/xhtml+xml"},
        {"application/json", std::nullopt},
        {"text/plain", std::nullopt},
        {"text/htmlx", std::nullopt},
        {"", std::nullopt},
    };
    const std::string data = "data";
    const ov::client::StreamedPart upload = upload_of(data);
    for (const auto& c : cases) {
        SCOPED_TRACE("Content-Type: " + c.content_type);
        ScriptedServer server(
            {answer(200, page, false, c.content_type), answer(200, page, false, c.content_type),
             answer(200, page, false, c.content_type), answer(200, page, false, c.content_type)});
        const Client client = Client::create(server.base_url(), k_token, k_no_waits);
        const std::string url = server.base_url() + "/api/x";
        const std::vector<ov::client::ClientResult<std::string>> changes = {
            client.post_json_bytes("/api/x", nlohmann::ordered_json::object()),
            delete_bytes(client, "/api/x"), client.post_streamed_bytes("/api/x", upload)};
        for (const auto& change : changes) {
            if (!c.web_page) {
                EXPECT_TRUE(change) << ov::client::to_string(change.error());
                continue;
            }
            ASSERT_FALSE(change);
            EXPECT_EQ(ov::client::to_string(change.error()), "HTTP 200 from " + url +
                                                                 ": the answer is a web page (" +
                                                                 *c.web_page + "), not the tracker's API");
            EXPECT_TRUE(ov::client::sources(change.error()).empty());
        }
        // A read may well be a web page: an attachment, say.
        EXPECT_EQ(client.get_bytes("/api/x"), page);
    }
}

TEST_F(ClientTest, AnUploadIsSentAsFormData) {
    ScriptedServer server({answer(200, R"([{"id":"1"}])")});
    const Client client = Client::create(server.base_url(), k_token, k_no_waits);
    // Large enough that curl would otherwise ask for "100-continue" first.
    const std::string data = "line 1\nline 2\n" + std::string(1536 * 1024, 'x');

    ASSERT_TRUE(client.post_streamed_bytes("/api/issues/A-1/attachments?fields=id",
                                           upload_of(data, "file", "notes.txt")));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    const auto& headers = requests[0].headers;
    ASSERT_GE(headers.size(), 3u);
    EXPECT_EQ(headers[1], std::string("Authorization: Bearer ") + k_token);
    EXPECT_EQ(headers[2], "Accept: application/json");
    std::string boundary;
    for (const auto& header : headers) {
        EXPECT_NE(header, "Expect: 100-continue");
        if (header.starts_with("Content-Type: multipart/form-data; boundary=")) {
            boundary = header.substr(header.find('=') + 1);
        }
    }
    ASSERT_FALSE(boundary.empty());
    const std::string& body = requests[0].body;
    // The part's only header is its disposition: no type guessed from ".txt".
    EXPECT_EQ(body, "--" + boundary +
                        "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"notes.txt\"\r\n\r\n" +
                        data + "\r\n--" + boundary + "--\r\n")
        << body.substr(0, 300);
}

TEST_F(ClientTest, APartsOnlyHeaderIsItsDispositionWithQuotesAndLineBreaksEncoded) {
    const struct {
        const char* name;
        std::string part_name;
        std::string file_name;
        std::string headers;
    } cases[] = {
        {"a name the library would type", "file", "shot.png",
         "Content-Disposition: form-data; name=\"file\"; filename=\"shot.png\"\r\n"},
        {"quotes and line breaks are encoded", "a\"b", "say \"hi\"\r\n.html",
         "Content-Disposition: form-data; name=\"a%22b\"; filename=\"say %22hi%22%0D%0A.html\"\r\n"},
    };
    const std::string data = "ok";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server({answer(200, "[]")});
        const Client client = Client::create(server.base_url(), k_token, k_no_waits);
        ASSERT_TRUE(client.post_streamed_bytes("/api/x", upload_of(data, c.part_name, c.file_name)));
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        const std::string& body = requests[0].body;
        const std::size_t start = body.find("\r\n") + 2;
        EXPECT_EQ(body.substr(start, body.find("\r\n\r\n") + 2 - start), c.headers);
        EXPECT_NE(body.find("\r\n\r\nok\r\n"), std::string::npos) << body;
    }
}

// The only test that waits the back-off: every other one waits nothing.
TEST_F(ClientTest, GetIsRetriedAfterServerErrorsWithGrowingWaits) {
    const struct {
        const char* name;
        std::vector<std::chrono::milliseconds> waits;  // of the options
        std::chrono::milliseconds first, second;       // at least, before the second and third sendings
    } cases[] = {
        {"by default", ov::client::ClientOptions{}.retry_waits, 200ms, 800ms},
        {"as the options say, the last wait for every later attempt", {300ms}, 300ms, 300ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server({answer(503, "busy"), answer(503, "still busy"), answer(200, "third")});
        const Client client = Client::create(server.base_url(), k_token, {.retry_waits = c.waits});

        EXPECT_EQ(client.get_bytes("/api/x"), "third");
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_GE(requests[1].at - requests[0].at, c.first);
        EXPECT_GE(requests[2].at - requests[1].at, c.second);
    }
}

TEST_F(ClientTest, RetriesAreLoggedAtDebugLevel) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScriptedServer server({answer(503, "busy"), answer(502, "busy"), answer(200, "third")});
    // Run where the process-wide log subscriber can be installed, with the
    // log lines (standard output) sent to standard error to be matched.
    const auto log_retries = [&] {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        ::setenv("NO_COLOR", "1", 1);
        ::unsetenv("OV_LOG");
        support::log::init_tracing(2);
        const Client client = Client::create(server.base_url(), k_token, k_no_waits);
        std::exit(client.get_bytes("/api/x") == "third" ? 0 : 1);
    };
    const std::string line =
        "Z DEBUG ov::ov::client: retrying GET url=http://127\\.0\\.0\\.1:[0-9]+/api/x attempt=";
    EXPECT_EXIT(log_retries(), ::testing::ExitedWithCode(0), line + "1\n[^\n]*" + line + "2\n");
}

TEST_F(ClientTest, ReadFailuresOfEveryKind) {
    struct Case {
        const char* name;
        std::vector<Reply> script;
        std::function<ov::client::ClientResult<std::string>(const Client&)> send;
        std::size_t attempts;
        std::string expected;  // display text, with {url} for the request URL
    };
    const auto get = [](const Client& c) { return c.get_bytes("/api/x"); };
    const std::string data = "data";
    const ov::client::StreamedPart upload = upload_of(data);
    const std::vector<Case> cases = {
        {"404 is not retried",
         {answer(404, "no such issue"), answer(200, "late")},
         get,
         1,
         "HTTP 404 from {url}: no such issue"},
        {"three 503s give the third",
         {answer(503, "one"), answer(503, "two"), answer(503, "three")},
         get,
         3,
         "HTTP 503 from {url}: three"},
        {"transport error then 404 stops",
         {hang_up(), answer(404, "missing"), answer(200, "late")},
         get,
         2,
         "HTTP 404 from {url}: missing"},
        {"502 then two transport errors give the last",
         {answer(502, "gateway", true), hang_up(), hang_up(), answer(200, "late")},
         get,
         3,
         "transport error to {url}: Server returned nothing (no headers, no data)"},
        {"cut-off success body is not retried",
         {cut_off(200, 100, "{\"id\":"), answer(200, "late")},
         get,
         1,
         "transport error to {url}: Transferred a partial file"},
        {"cut-off error body reads as empty",
         {cut_off(404, 50, "partial"), answer(200, "late")},
         get,
         1,
         "HTTP 404 from {url}: "},
        {"invalid UTF-8 in an error body is replaced",
         {answer(400, "bad \xFF byte \xE2\x82 end"), answer(200, "late")},
         get,
         1,
         "HTTP 400 from {url}: bad \xEF\xBF\xBD byte \xEF\xBF\xBD end"},
        {"POST 500 is not retried",
         {answer(500, "boom"), answer(200, "late")},
         [](const Client& c) { return c.post_json_bytes("/api/x", nlohmann::ordered_json::object()); },
         1,
         "HTTP 500 from {url}: boom"},
        {"POST cut-off body",
         {cut_off(200, 10, "12345")},
         [](const Client& c) { return c.post_json_bytes("/api/x", nlohmann::ordered_json::object()); },
         1,
         "transport error to {url}: Transferred a partial file"},
        {"upload POST 500 is not retried",
         {answer(500, "boom"), answer(200, "late")},
         [&](const Client& c) { return c.post_streamed_bytes("/api/x", upload); },
         1,
         "HTTP 500 from {url}: boom"},
        {"DELETE 500 is not retried",
         {answer(500, "boom"), answer(200, "late")},
         [](const Client& c) { return delete_bytes(c, "/api/x"); },
         1,
         "HTTP 500 from {url}: boom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.script);
        const Client client = Client::create(server.base_url(), k_token, k_no_waits);
        const auto result = c.send(client);
        ASSERT_FALSE(result) << *result;
        std::string expected = c.expected;
        expected.replace(expected.find("{url}"), 5, server.base_url() + "/api/x");
        EXPECT_EQ(ov::client::to_string(result.error()), expected);
        EXPECT_EQ(server.requests().size(), c.attempts);
    }
}

TEST_F(ClientTest, StatusErrorKeepsStatusUrlAndBody) {
    ScriptedServer server({answer(404, "{\"error\":\"Not Found\"}")});
    const Client client = Client::create(server.base_url(), k_token, k_no_waits);
    const auto result = client.get_bytes("/api/users/a%20b");
    ASSERT_FALSE(result);
    const auto& status = variant_of<ClientError::Status>(result.error());
    EXPECT_EQ(status.status, 404);
    EXPECT_EQ(status.url, server.base_url() + "/api/users/a%20b");
    EXPECT_EQ(status.body, "{\"error\":\"Not Found\"}");
}

TEST_F(ClientTest, UndecodableSuccessIsADecodeErrorAndNotRetried) {
    ScriptedServer server({answer(200, "{\"id\": 1,}"), answer(200, "[]")});
    const Client client = Client::create(server.base_url(), k_token, k_no_waits);
    const auto result = client.get_json<nlohmann::ordered_json>("/api/x");
    ASSERT_FALSE(result);
    const auto* decode = std::get_if<ClientError::Decode>(&result.error().variant);
    ASSERT_NE(decode, nullptr) << ov::client::debug_string(result.error());
    const std::string reader_text =
        ov::models::from_json<nlohmann::ordered_json>("{\"id\": 1,}").error().to_string();
    EXPECT_EQ(ov::client::to_string(result.error()),
              "decode response from " + server.base_url() + "/api/x: " + reader_text);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ClientTest, DecodedRecordsFromGetAndPost) {
    ScriptedServer server({answer(200, R"({"a": [1, 2]})"), answer(200, R"({"b": null})")});
    const Client client = Client::create(server.base_url(), k_token, k_no_waits);
    EXPECT_EQ(client.get_json<nlohmann::ordered_json>("/api/x"), (nlohmann::ordered_json{{"a", {1, 2}}}));
    EXPECT_EQ(client.post_json<nlohmann::ordered_json>("/api/y", {{"q", 1}}),
              (nlohmann::ordered_json{{"b", nullptr}}));
}

TEST_F(ClientTest, InvalidBaseUrlFailsInTransportAfterThreeAttempts) {
    const Client client = Client::create("tracker.example.com/", k_token, {.retry_waits = {100ms}});
    const auto started = Clock::now();
    const auto result = client.get_bytes("/api/x");
    ASSERT_FALSE(result);
    // Two waits were made, so there were three attempts.
    EXPECT_GE(Clock::now() - started, 200ms);
    const auto& transport = variant_of<ClientError::Transport>(result.error());
    EXPECT_EQ(transport.url, "tracker.example.com/api/x");
    EXPECT_EQ(ov::client::to_string(result.error()),
              "transport error to tracker.example.com/api/x: invalid URL");
}

TEST_F(ClientTest, RefusedConnectionReportsTheLibraryCauses) {
    // A port that was just free has no listener.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string port = std::to_string(ntohs(address.sin_port));
    ::close(probe);

    const Client client = Client::create("http://127.0.0.1:" + port, k_token, k_no_waits);
    const auto result = client.post_ignore("/api/x", nlohmann::ordered_json::object());
    ASSERT_FALSE(result);
    const std::string url = "http://127.0.0.1:" + port + "/api/x";
    // The elapsed time curl puts into its description is left out.
    EXPECT_EQ(
        ov::client::into_error(result.error()).chain,
        (std::vector<std::string>{
            "Failed to connect to 127.0.0.1 port " + port + ": Couldn't connect to server",
            "Couldn't connect to server", "transport error to " + url + ": Couldn't connect to server"}));
}

TEST_F(ClientTest, SchemesOtherThanHttpAreRefused) {
    const Client client = Client::create("ftp://127.0.0.1:1", k_token, k_no_waits);
    const auto result = client.delete_ignore("/api/x");
    ASSERT_FALSE(result);
    EXPECT_EQ(ov::client::to_string(result.error()),
              "transport error to ftp://127.0.0.1:1/api/x: Unsupported protocol");
}

TEST_F(ClientTest, ProxiesComeFromOurOwnReadingOfTheEnvironment) {
    ScriptedServer tracker({answer(200, "direct"), answer(200, "direct")});
    ScriptedServer proxy({answer(200, "proxied"), answer(200, "proxied")});

    // The proxy receives the absolute URL of a host it alone can reach.
    env.set("HTTP_PROXY", proxy.base_url());
    const Client far = Client::create("http://tracker.invalid:8080", k_token, k_no_waits);
    EXPECT_EQ(far.get_bytes("/api/x"), "proxied");
    EXPECT_EQ(targets(proxy), std::vector<std::string>{"GET http://tracker.invalid:8080/api/x"});

    // NO_PROXY exempts the tracker.
    env.set("NO_PROXY", "localhost,127.0.0.1");
    const Client near = Client::create(tracker.base_url(), k_token, k_no_waits);
    EXPECT_EQ(near.get_bytes("/api/y"), "direct");

    // In a CGI context neither spelling of HTTP_PROXY counts, though the
    // HTTP library itself would read the lower-case one.
    env.unset("NO_PROXY");
    env.unset("HTTP_PROXY");
    env.set("http_proxy", proxy.base_url());
    env.set("REQUEST_METHOD", "GET");
    EXPECT_EQ(near.get_bytes("/api/z"), "direct");

    EXPECT_EQ(targets(tracker), (std::vector<std::string>{"GET /api/y", "GET /api/z"}));
    EXPECT_EQ(proxy.requests().size(), 1u);
}

TEST_F(ClientTest, AnInternationalHostIsSentInItsAsciiFormAndShownAsWritten) {
    ScriptedServer proxy({answer(404, "gone"), answer(200, "{}")});
    env.set("HTTP_PROXY", proxy.base_url());
    const std::string written =
        "http://B\xc3\xbc"
        "cher.example.com:8080";
    const Client client = Client::create(written, k_token, k_no_waits);
    const auto failed = client.get_bytes("/api/x?q=%C3%A4");
    ASSERT_FALSE(failed);
    EXPECT_EQ(ov::client::to_string(failed.error()), "HTTP 404 from " + written + "/api/x?q=%C3%A4: gone");
    EXPECT_TRUE(client.post_ignore("/api/y", nlohmann::ordered_json::object()));
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "http://xn--bcher-kva.example.com:8080/api/x?q=%C3%A4");
    EXPECT_EQ(requests[1].target, "http://xn--bcher-kva.example.com:8080/api/y");
    for (const auto& request : requests) {
        EXPECT_EQ(request.headers.at(0), "Host: xn--bcher-kva.example.com:8080");
    }

    const auto invalid =
        Client::create("http://\xcc\x81x.example.com", k_token, {.read_attempts = 1}).delete_ignore("/api/x");
    ASSERT_FALSE(invalid);
    EXPECT_EQ(
        ov::client::into_error(invalid.error()).chain,
        (std::vector<std::string>{"invalid international domain name", "invalid URL",
                                  "transport error to http://\xcc\x81x.example.com/api/x: invalid URL"}));
    EXPECT_EQ(proxy.requests().size(), 2u);
}

TEST_F(ClientTest, ErrorBodiesAreShownInPartAndSuccessBodiesWhole) {
    const std::string long_body = std::string(5000, 'e');
    const std::string big_success = std::string(300 * 1024, 's');
    ScriptedServer server({answer(404, long_body), answer(200, big_success)});
    const Client client = Client::create(server.base_url(), k_token, k_no_waits);
    const auto failed = client.get_bytes("/api/x");
    ASSERT_FALSE(failed);
    EXPECT_EQ(variant_of<ClientError::Status>(failed.error()).body,
              std::string(4096, 'e') + "\u2026 (5000 bytes)");
    EXPECT_EQ(client.get_bytes("/api/y"), big_success);
}

TEST_F(ClientTest, StreamedDownloadsPassTheBodyLimitButNotTheErrorBodyLimit) {
    // The test build's lower limit stands in for 64 MiB.
    env.set("OV_TEST_MAX_BODY_BYTES", "10000");
    ASSERT_EQ(ov::client::max_body_bytes(), 10000u);
    const std::size_t big = ov::client::max_body_bytes() + 1;
    ScriptedServer server({answer(404, std::string(5000, 'e')), answer(200, std::string(big, 's'))});
    const std::string address = server.base_url().substr(std::string_view("http://").size());
    const Client client = Client::create("http://alice:s3cret@" + address, k_token, {.read_attempts = 1});
    std::size_t received = 0;
    bool only_body_bytes = true;
    const ov::client::BodySink sink = [&](std::string_view piece) {
        received += piece.size();
        only_body_bytes = only_body_bytes && piece.find_first_not_of('s') == std::string_view::npos;
        return true;
    };

    const auto failed = client.get_streamed("/api/x", sink);
    ASSERT_FALSE(failed);
    EXPECT_EQ(ov::client::to_string(failed.error()), "HTTP 404 from http://alice:***@" + address +
                                                         "/api/x: " + std::string(4096, 'e') +
                                                         "\u2026 (5000 bytes)");
    EXPECT_EQ(received, 0u);

    EXPECT_EQ(client.get_streamed("/api/y", sink), std::uint64_t{big});
    EXPECT_EQ(received, big);
    EXPECT_TRUE(only_body_bytes);
}

TEST_F(ClientTest, SuccessBodiesBeyondTheLimitAreRefusedAndErrorBodiesShownInPart) {
    const auto declared = [](int status, std::uint64_t length) {
        // The head alone: the body is never read.
        return Reply{"HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
                         "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n",
                     false};
    };
    const std::string too_large = "transport error to {url}: response body too large";
    const struct {
        const char* name;
        std::optional<std::string> limit;  // OV_TEST_MAX_BODY_BYTES
        Reply reply;
        std::string expected;  // the body, or the error's display text with {url}
        std::string detail;    // the transport error's detail, for a refusal
    } cases[] = {
        {"announced one byte over 64 MiB", std::nullopt, declared(200, (std::uint64_t{64} << 20) + 1),
         too_large, "the answer announces 67108865 bytes, more than the 67108864 allowed"},
        {"announced beyond any number", std::nullopt,
         Reply{"HTTP/1.1 200 OK\r\nContent-Length: 099999999999999999999999\r\n\r\n", false}, too_large,
         "the answer announces 99999999999999999999999 bytes, more than the 67108864 allowed"},
        {"announced one byte over a lower limit", "1000", answer(200, std::string(1001, 's')), too_large,
         "the answer announces 1001 bytes, more than the 1000 allowed"},
        {"chunked one byte over", "1000", chunked(200, std::string(1001, 's')), too_large,
         "the body is longer than 1000 bytes"},
        {"exactly the limit", "1000", chunked(200, std::string(1000, 's')), std::string(1000, 's'), ""},
        {"an error body over the limit", "1000", answer(404, std::string(5000, 'e')),
         "HTTP 404 from {url}: " + std::string(4096, 'e') + "\u2026 (5000 bytes)", ""},
        // Read no further than shown, so its length is not known.
        {"a chunked error body over the limit", "1000", chunked(404, std::string(5000, 'e')),
         "HTTP 404 from {url}: " + std::string(4096, 'e') + "\u2026 (more than 4096 bytes)", ""},
        {"a limit above 64 MiB is not taken", "999999999999", declared(200, (std::uint64_t{64} << 20) + 1),
         too_large, "the answer announces 67108865 bytes, more than the 67108864 allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.limit) {
            env.set("OV_TEST_MAX_BODY_BYTES", *c.limit);
        } else {
            env.unset("OV_TEST_MAX_BODY_BYTES");
        }
        ScriptedServer server({c.reply, answer(200, "late")});
        const Client client = Client::create(server.base_url(), k_token, k_no_waits);
        const auto result = client.get_bytes("/api/x");
        std::string expected = c.expected;
        if (const auto at = expected.find("{url}"); at != std::string::npos) {
            expected.replace(at, 5, server.base_url() + "/api/x");
        }
        if (result) {
            EXPECT_EQ(*result, expected);
        } else {
            EXPECT_EQ(ov::client::to_string(result.error()), expected);
            if (!c.detail.empty()) {
                EXPECT_EQ(variant_of<ClientError::Transport>(result.error()).source.detail, c.detail);
            }
        }
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

// One rule limits a success body, with one text, for the tracker's reads
// held in memory and the plain requests of login and update alike.
TEST_F(ClientTest, OneBodyLimitRuleForTrackerAndPlainRequests) {
    env.set("OV_TEST_MAX_BODY_BYTES", "1000");
    const struct {
        const char* name;
        std::string answer;
        std::optional<std::string> refusal;  // the detail of a refused body
    } cases[] = {
        {"announced over the limit", answer(200, std::string(1001, 's'), true).raw,
         "the answer announces 1001 bytes, more than the 1000 allowed"},
        {"growing over the limit", chunked(200, std::string(1001, 's')).raw,
         "the body is longer than 1000 bytes"},
        {"at the limit", chunked(200, std::string(1000, 's')).raw, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::RawServer server({{.bytes = c.answer}, {.bytes = c.answer}});
        const auto tracker =
            Client::create(server.base_url(), k_token, {.read_attempts = 1}).get_bytes("/api/x");
        const auto plain =
            ov::client::send_plain(ov::client::PlainMethod::get, server.base_url() + "/api/x", 1000);
        ASSERT_TRUE(plain.has_value()) << ov::client::to_string(plain.error());
        if (!c.refusal) {
            EXPECT_EQ(tracker, std::string(1000, 's'));
            EXPECT_EQ(plain->body, std::string(1000, 's'));
            EXPECT_FALSE(plain->body_error.has_value());
            continue;
        }
        ASSERT_FALSE(tracker);
        const ov::client::TransportError& held = variant_of<ClientError::Transport>(tracker.error()).source;
        ASSERT_TRUE(plain->body_error.has_value());
        EXPECT_EQ(held.message, "response body too large");
        EXPECT_EQ(held.detail, *c.refusal);
        EXPECT_EQ(plain->body_error->message, held.message);
        EXPECT_EQ(plain->body_error->detail, held.detail);
    }
}

TEST(ErrorBodyText, KeepsTheFirstFourKibibytesOfWholeCharacters) {
    const std::string e_acute = "\xc3\xa9";
    const std::string emoji = "\xf0\x9f\x98\x80";
    const struct {
        const char* name;
        std::string kept;
        std::size_t total;
        std::string shown;
    } cases[] = {
        {"short body whole", "not found", 9, "not found"},
        {"exactly the limit", std::string(4096, 'a'), 4096, std::string(4096, 'a')},
        {"one byte more", std::string(4096, 'a'), 4097, std::string(4096, 'a') + "\u2026 (4097 bytes)"},
        {"a two-byte character cut in half is left out", std::string(4095, 'a') + e_acute, 9000,
         std::string(4095, 'a') + "\u2026 (9000 bytes)"},
        {"a two-byte character that fits stays", std::string(4094, 'a') + e_acute, 9000,
         std::string(4094, 'a') + e_acute + "\u2026 (9000 bytes)"},
        {"a four-byte character cut after three bytes is left out", std::string(4093, 'a') + emoji, 9000,
         std::string(4093, 'a') + "\u2026 (9000 bytes)"},
        {"ill-formed bytes are replaced", "bad \xff", 5, "bad \xef\xbf\xbd"},
        {"more kept than shown is cut", std::string(5000, 'b'), 5000,
         std::string(4096, 'b') + "\u2026 (5000 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ov::client::error_body_text(c.kept, c.total), c.shown);
    }
}

TEST_F(ClientTest, TokenWithAControlCharacterIsNeverSent) {
    const std::string refused = "token contains a control character; it cannot be sent in a request header";
    for (const std::string token : {"t\r\nX-Injected: yes", "t\n", "a\x01b", "del\x7f", "tab\there"}) {
        SCOPED_TRACE(support::debug_quote(token));
        EXPECT_EQ(ov::client::check_token(token).error().chain, std::vector<std::string>{refused});

        ScriptedServer server({answer(200, "{}"), answer(200, "{}"), answer(200, "{}")});
        const Client client = Client::create(server.base_url(), token, k_no_waits);
        const auto read = client.get_bytes("/api/x");
        ASSERT_FALSE(read);
        EXPECT_EQ(ov::client::to_string(read.error()),
                  "transport error to " + server.base_url() + "/api/x: invalid token");
        const auto change = client.post_ignore("/api/y", nlohmann::ordered_json::object());
        ASSERT_FALSE(change);
        // Nothing went out, so nothing can have been changed.
        EXPECT_EQ(ov::client::sources(change.error()), (std::vector<std::string>{"invalid token", refused}));
        EXPECT_TRUE(server.requests().empty());
    }
    EXPECT_TRUE(ov::client::check_token(k_token));
    EXPECT_TRUE(ov::client::check_token("perm:\xc3\xa9t\xc3\xa9"));
}

TEST_F(ClientTest, OptionsSetAttemptsRedirectsAndTimeOut) {
    const auto redirect = [] {
        return Reply{"HTTP/1.1 302 Found\r\nLocation: /api/next\r\nContent-Length: 0\r\n\r\n", false};
    };
    {
        SCOPED_TRACE("one attempt");
        ScriptedServer server({answer(503, "busy"), answer(200, "late")});
        const Client client = Client::create(server.base_url(), k_token, {.read_attempts = 1});
        const auto result = client.get_bytes("/api/x");
        ASSERT_FALSE(result);
        EXPECT_EQ(ov::client::to_string(result.error()),
                  "HTTP 503 from " + server.base_url() + "/api/x: busy");
        EXPECT_EQ(server.requests().size(), 1u);
    }
    {
        SCOPED_TRACE("redirects are answers by default");
        ScriptedServer server({redirect(), answer(200, "moved")});
        const Client client = Client::create(server.base_url(), k_token, k_no_waits);
        const auto result = client.get_bytes("/api/x");
        ASSERT_FALSE(result);
        EXPECT_EQ(variant_of<ClientError::Status>(result.error()).status, 302);
        EXPECT_EQ(targets(server), std::vector<std::string>{"GET /api/x"});
    }
    {
        SCOPED_TRACE("followed when asked");
        ScriptedServer server({redirect(), answer(200, "moved")});
        const Client client =
            Client::create(server.base_url(), k_token, {.retry_waits = {}, .max_redirects = 1});
        EXPECT_EQ(client.get_bytes("/api/x"), "moved");
        EXPECT_EQ(targets(server), (std::vector<std::string>{"GET /api/x", "GET /api/next"}));
    }
    {
        SCOPED_TRACE("a shorter time-out");
        ScriptedServer server({Reply{"", false}});
        const Client client = Client::create(server.base_url(), k_token,
                                             {.timeout = std::chrono::milliseconds(100), .read_attempts = 1});
        const auto result = client.get_bytes("/api/x");
        ASSERT_FALSE(result);
        EXPECT_EQ(ov::client::to_string(result.error()),
                  "transport error to " + server.base_url() + "/api/x: Timeout was reached");
    }
}

TEST_F(ClientTest, PasswordInTheBaseUrlIsHiddenInErrors) {
    ScriptedServer server({answer(404, "gone"), answer(200, "{"), answer(200, "\"a user?\"")});
    const std::string address = server.base_url().substr(std::string_view("http://").size());
    const Client client = Client::create("http://alice:s3cret@" + address, k_token, k_no_waits);
    const std::string shown = "http://alice:***@" + address + "/api/x";
    std::vector<ClientError> errors;
    errors.push_back(client.get_bytes("/api/x").error());
    errors.push_back(client.get_json<nlohmann::ordered_json>("/api/x").error());
    errors.push_back(client.post_json<ov::models::User>("/api/x", {}).error());
    errors.push_back(Client::create("http://alice:s3cret@127.0.0.1:1", k_token, {.read_attempts = 1})
                         .get_bytes("/api/x")
                         .error());
    EXPECT_EQ(ov::client::to_string(errors[0]), "HTTP 404 from " + shown + ": gone");
    EXPECT_TRUE(ov::client::to_string(errors[1]).starts_with("decode response from " + shown + ": "));
    EXPECT_TRUE(ov::client::to_string(errors[2]).starts_with("decode response from " + shown + ": "));
    EXPECT_TRUE(ov::client::to_string(errors[3]).starts_with(
        "transport error to http://alice:***@127.0.0.1:1/api/x: "));
    for (const auto& error : errors) {
        SCOPED_TRACE(ov::client::debug_string(error));
        EXPECT_EQ(ov::client::debug_string(error).find("s3cret"), std::string::npos);
        for (const auto& message : ov::client::into_error(error).chain) {
            EXPECT_EQ(message.find("s3cret"), std::string::npos);
        }
    }
}

// ---- answers cut short, or without end ----

// One request of each kind, its result in the form of a read's.
struct RequestKind {
    const char* name;
    std::function<ov::client::ClientResult<std::string>(const Client&)> send;
    bool change;
};

std::vector<RequestKind> request_kinds(const ov::client::StreamedPart& upload) {
    const auto download = [](const Client& c) -> ov::client::ClientResult<std::string> {
        std::string body;
        const ov::client::BodySink sink = [&](std::string_view piece) {
            body += piece;
            return true;
        };
        OV_TRY(c.get_streamed("/api/x", sink));
        return body;
    };
    return {
        {"read", [](const Client& c) { return c.get_bytes("/api/x"); }, false},
        {"download", download, false},
        {"JSON change",
         [](const Client& c) { return c.post_json_bytes("/api/x", nlohmann::ordered_json::object()); }, true},
        {"DELETE", [](const Client& c) { return delete_bytes(c, "/api/x"); }, true},
        {"upload", [&upload](const Client& c) { return c.post_streamed_bytes("/api/x", upload); }, true},
    };
}

const std::string k_may_have_changed =
    "the tracker may have made the change already; check before repeating it";

TEST_F(ClientTest, AnAnswerCutInsideItsHeadIsATransportError) {
    const std::string data = "data";
    const ov::client::StreamedPart upload = upload_of(data);
    for (const test_support::CutHead& head : test_support::cut_heads()) {
        for (const RequestKind& kind : request_kinds(upload)) {
            SCOPED_TRACE(std::string(head.name) + ", " + kind.name);
            ScriptedServer server({Reply{head.bytes, true}, Reply{head.bytes, true}, answer(200, "late")});
            const Client client =
                Client::create(server.base_url(), k_token, {.read_attempts = 2, .retry_waits = {}});
            const auto result = kind.send(client);
            ASSERT_FALSE(result) << *result;
            // Innermost first: a change adds that it may have been made.
            std::vector<std::string> chain{
                "the connection closed before the answer's headers ended", "incomplete answer",
                "transport error to " + server.base_url() + "/api/x: incomplete answer"};
            if (kind.change) {
                chain.insert(chain.begin(), k_may_have_changed);
            }
            EXPECT_EQ(ov::client::into_error(result.error()).chain, chain);
            // A read gets its attempts, a change none.
            EXPECT_EQ(server.requests().size(), kind.change ? 1u : 2u);
        }
    }
}

TEST_F(ClientTest, AChangeThatFailedAfterItWasSentSaysItMayHaveBeenMade) {
    const std::string data = "data";
    const ov::client::StreamedPart upload = upload_of(data);
    const struct {
        const char* name;
        std::optional<Reply> reply;  // none: no server at all
        std::string base_url;        // instead of the server's, when set
        std::string message;         // of the transport error
        bool may_have_changed;
    } cases[] = {
        // Not for an upload, whose time-out is a stall: seconds of nothing.
        {"no answer in time", Reply{"", false}, "", "Timeout was reached", true},
        {"closed unanswered", hang_up(), "", "Server returned nothing (no headers, no data)", true},
        {"closed inside the head", Reply{"HTTP/1.1 200 OK\r\n", true}, "", "incomplete answer", true},
        {"success cut inside its body", cut_off(200, 100, "{\"id\""), "", "Transferred a partial file", true},
        {"refused connection", std::nullopt, "http://127.0.0.1:1", "Couldn't connect to server", false},
        {"invalid URL", std::nullopt, "tracker.example.com", "invalid URL", false},
    };
    for (const auto& c : cases) {
        for (const RequestKind& kind : request_kinds(upload)) {
            if (!kind.change ||
                (c.message == "Timeout was reached" && kind.name == std::string_view("upload"))) {
                continue;
            }
            SCOPED_TRACE(std::string(c.name) + ", " + kind.name);
            std::optional<ScriptedServer> server;
            if (c.reply) {
                server.emplace(std::vector<Reply>{*c.reply});
            }
            const std::string base = c.base_url.empty() ? server->base_url() : c.base_url;
            const Client client =
                Client::create(base, k_token, {.timeout = std::chrono::milliseconds(300), .retry_waits = {}});
            const auto result = kind.send(client);
            ASSERT_FALSE(result) << *result;
            const auto& transport = variant_of<ClientError::Transport>(result.error());
            EXPECT_EQ(transport.source.message, c.message);
            EXPECT_EQ(transport.may_have_changed, c.may_have_changed);
            const auto chain = ov::client::into_error(result.error()).chain;
            EXPECT_EQ(chain.front() == k_may_have_changed, c.may_have_changed) << chain.front();
        }
    }
}

// An error answer whose body never ends, fast or a byte at a time, is read
// only until what is shown of it has come, or its time is up.
TEST_F(ClientTest, AnErrorBodyIsReadOnlyAsFarAsItIsShown) {
    const std::string data = "data";
    const ov::client::StreamedPart upload = upload_of(data);
    const std::string shown = std::string(4096, 'e') + "\u2026 ";
    const struct {
        const char* name;
        test_support::RawReply reply;
        std::optional<std::string> body;  // the whole text shown, when it does not depend on timing
        // The time-out: for an endless body long enough for it to end first
        // were the body read further than shown.
        std::chrono::milliseconds limit;
    } cases[] = {
        {"endless, its end the connection's",
         {.bytes = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n\r\n",
          .repeat = std::string(65536, 'e'),
          .repeat_bytes = std::size_t{64} << 20},
         shown + "(more than 4096 bytes)",
         60s},
        {"endless in chunks",
         {.bytes = "HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n",
          .repeat = "1000\r\n" + std::string(4096, 'e') + "\r\n",
          .repeat_bytes = std::size_t{64} << 20},
         shown + "(more than 4096 bytes)",
         60s},
        {"announced far longer than it is sent",
         {.bytes = "HTTP/1.1 404 Not Found\r\nContent-Length: 1000000000\r\n\r\n",
          .repeat = std::string(65536, 'e'),
          .repeat_bytes = std::size_t{64} << 20},
         shown + "(1000000000 bytes)",
         60s},
        // Without an end to the reading, each would take a minute.
        {"dripping",
         {.bytes = "HTTP/1.1 404 Not Found\r\n\r\n", .repeat = "e", .repeat_bytes = 1200, .pause = 50ms},
         std::nullopt,
         500ms},
        {"dripping, announced",
         {.bytes = "HTTP/1.1 404 Not Found\r\nContent-Length: 1200\r\n\r\n",
          .repeat = "e",
          .repeat_bytes = 1200,
          .pause = 50ms},
         std::nullopt,
         500ms},
    };
    for (const auto& c : cases) {
        for (const RequestKind& kind : request_kinds(upload)) {
            SCOPED_TRACE(std::string(c.name) + ", " + kind.name);
            test_support::RawServer server({c.reply});
            const Client client =
                Client::create(server.base_url(), k_token, {.timeout = c.limit, .read_attempts = 1});
            const auto result = kind.send(client);
            ASSERT_FALSE(result);
            const auto& status = variant_of<ClientError::Status>(result.error());
            EXPECT_EQ(status.status, 404);
            if (c.body) {
                EXPECT_EQ(status.body, *c.body);
            } else {
                // Some of the drops, and how long the body is, or that it was longer.
                const std::size_t end = status.body.find_first_not_of('e');
                ASSERT_NE(end, std::string::npos) << status.body;
                EXPECT_EQ(status.body.substr(end),
                          std::string(c.reply.bytes.find("Content-Length") != std::string::npos
                                          ? "\u2026 (1200 bytes)"
                                          : fmt::format("\u2026 (more than {} bytes)", end)));
            }
        }
    }
}

// ---- error texts ----

TEST(ClientErrorText, DisplayDebugAndCauses) {
    struct Case {
        const char* name;
        ClientError error;
        std::string display;
        std::string debug;
        std::vector<std::string> chain;  // innermost first, as support::Error keeps it
    };
    const std::vector<Case> cases = {
        {"status",
         {ClientError::Status{401, "https://t.example/api/users/me", "{\"error\":\"Unauthorized\"}"}},
         "HTTP 401 from https://t.example/api/users/me: {\"error\":\"Unauthorized\"}",
         R"(Status { status: 401, url: "https://t.example/api/users/me", body: "{\"error\":\"Unauthorized\"}" })",
         {"HTTP 401 from https://t.example/api/users/me: {\"error\":\"Unauthorized\"}"}},
        {"decode",
         {ClientError::Decode{"https://t.example/api/x", {"missing field `id`", 1, 2}}},
         "decode response from https://t.example/api/x: missing field `id` at line 1 column 2",
         R"(Decode { url: "https://t.example/api/x", source: Error("missing field `id`", line: 1, column: 2) })",
         {"missing field `id` at line 1 column 2",
          "decode response from https://t.example/api/x: missing field `id` at line 1 column 2"}},
        {"transport",
         {ClientError::Transport{
             "https://t.example/api/x",
             {7, "Couldn't connect to server", "Failed to connect to t.example port 443"}}},
         "transport error to https://t.example/api/x: Couldn't connect to server",
         R"(Transport { url: "https://t.example/api/x", source: TransportError { code: 7, message: "Couldn't connect to server", detail: "Failed to connect to t.example port 443" }, may_have_changed: false })",
         {"Failed to connect to t.example port 443", "Couldn't connect to server",
          "transport error to https://t.example/api/x: Couldn't connect to server"}},
        {"web page",
         {ClientError::WebPage{200, "https://t.example/api/x", "text/html"}},
         "HTTP 200 from https://t.example/api/x: the answer is a web page (text/html), not the tracker's API",
         R"(WebPage { status: 200, url: "https://t.example/api/x", media_type: "text/html" })",
         {"HTTP 200 from https://t.example/api/x: the answer is a web page (text/html), not the tracker's "
          "API"}},
        {"transport without detail",
         {ClientError::Transport{"https://t.example/api/x", {28, "Timeout was reached", ""}}},
         "transport error to https://t.example/api/x: Timeout was reached",
         R"(Transport { url: "https://t.example/api/x", source: TransportError { code: 28, message: "Timeout was reached", detail: "" }, may_have_changed: false })",
         {"Timeout was reached", "transport error to https://t.example/api/x: Timeout was reached"}},
        {"a change that may have been made",
         {ClientError::Transport{"https://t.example/api/x", {28, "Timeout was reached", ""}, true}},
         "transport error to https://t.example/api/x: Timeout was reached",
         R"(Transport { url: "https://t.example/api/x", source: TransportError { code: 28, message: "Timeout was reached", detail: "" }, may_have_changed: true })",
         {"the tracker may have made the change already; check before repeating it", "Timeout was reached",
          "transport error to https://t.example/api/x: Timeout was reached"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ov::client::to_string(c.error), c.display);
        EXPECT_EQ(ov::client::debug_string(c.error), c.debug);
        EXPECT_EQ(ov::client::into_error(c.error).chain, c.chain);

        // An endpoint error holding it is transparent.
        const ov::api::ApiError wrapped = c.error;
        EXPECT_EQ(ov::api::to_string(wrapped), c.display);
        EXPECT_EQ(ov::api::debug_string(wrapped), "Client(" + c.debug + ")");
        EXPECT_EQ(ov::api::into_error(wrapped).chain, c.chain);
    }
}

TEST(ApiErrorText, EndpointMadeErrorsHaveNoCauses) {
    const ov::api::ApiError board = ov::api::board_not_found("Team \"A\"");
    EXPECT_EQ(ov::api::to_string(board), "board 'Team \"A\"' not found");
    EXPECT_EQ(ov::api::debug_string(board), R"(BoardNotFound("Team \"A\""))");
    EXPECT_EQ(ov::api::into_error(board).chain, std::vector<std::string>{"board 'Team \"A\"' not found"});

    const ov::api::ApiError invalid = ov::api::invalid("issue id must not be empty");
    EXPECT_EQ(ov::api::to_string(invalid), "issue id must not be empty");
    EXPECT_EQ(ov::api::debug_string(invalid), R"(Invalid("issue id must not be empty"))");
    EXPECT_TRUE(ov::api::sources(invalid).empty());
}

TEST_F(ClientTest, TokenStaysOutOfEveryError) {
    ScriptedServer server({answer(404, "nope"), answer(200, "{")});
    const Client client = Client::create(server.base_url(), k_token, k_no_waits);
    std::vector<ClientError> errors;
    errors.push_back(client.get_bytes("/api/a").error());
    errors.push_back(client.get_json<nlohmann::ordered_json>("/api/b").error());
    errors.push_back(Client::create("nothing", k_token, k_no_waits).post_ignore("/api/c", {}).error());
    for (const auto& error : errors) {
        SCOPED_TRACE(ov::client::debug_string(error));
        EXPECT_EQ(ov::client::debug_string(error).find("secret-token"), std::string::npos);
        for (const auto& message : ov::client::into_error(error).chain) {
            EXPECT_EQ(message.find("secret-token"), std::string::npos);
        }
    }
}

// ---- text helpers ----

TEST(EncodeComponent, KeepsUnreservedAndEncodesEveryOtherByte) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"...", "..."},
        {"..a", "..a"},
        {"PRJ-12", "PRJ-12"},
        {"a b", "a%20b"},
        {"project: ABC #Unresolved", "project%3A%20ABC%20%23Unresolved"},
        {"a+b&c=d/e?f", "a%2Bb%26c%3Dd%2Fe%3Ff"},
        {"100%", "100%25"},
        {"{}()$,", "%7B%7D%28%29%24%2C"},
        {"Jürgen", "J%C3%BCrgen"},
        {std::string("\x00\x7F\xFF", 3), "%00%7F%FF"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ov::client::encode_component(text), expected);
    }
}

}  // namespace
