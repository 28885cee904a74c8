#pragma once

// A package registry reduced to what `ov update` reads: a static file server
// on 127.0.0.1 that answers GET and HEAD for the files put into it, with
// their Last-Modified times, and records every request.
//
//     fake::FakeRegistry registry;
//     registry.publish("/latest/ov-linux-x86_64", bytes, "Wed, 16 Dec 2026 00:50:36 GMT");
//     registry.start();
//     run `ov update --url <registry.base_url()>` ...
//     EXPECT_EQ(registry.requests().size(), 3);
//
// Unknown paths get 404. A file can also stand for a registry that stops
// answering (`stall`) or announces more than it sends (`content_length`).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fake {

// Where the answers for a file stop coming; the connection is then held
// open, and nothing more sent, until the client hangs up or the registry stops.
enum class Stall {
    none,
    head_answer,  // HEAD requests get no answer at all
    get_answer,   // GET requests get no answer at all
    get_body,     // GET answers stop after their head and the first half of the body
};

struct RegistryFile {
    std::string body{};
    // Sent as Last-Modified with GET and HEAD answers when present.
    std::optional<std::string> last_modified{};
    // The status of GET answers.
    int status = 200;
    // The status of HEAD answers when it differs from `status`.
    std::optional<int> head_status{};
    // Further header fields of every answer (a redirect's Location).
    std::vector<std::pair<std::string, std::string>> headers{};
    Stall stall = Stall::none;
    // GET answers announce this Content-Length, send `body` (which is
    // shorter) and end the connection.
    std::optional<std::uint64_t> content_length{};
    // GET answers come in chunks, with no Content-Length to go by.
    bool chunked = false;
};

struct RegistryRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;

    // "{method} {path}".
    std::string line() const { return method + " " + path; }
    // The first header called `name` (case-insensitive).
    std::optional<std::string> header(std::string_view name) const;
};

class FakeRegistry {
  public:
    FakeRegistry();
    // Stops the server.
    ~FakeRegistry();
    FakeRegistry(const FakeRegistry&) = delete;
    FakeRegistry& operator=(const FakeRegistry&) = delete;

    // Serve `file` at `path` ("/latest/ov-linux-x86_64"), replacing what was there.
    void put(const std::string& path, RegistryFile file);
    // Serve `bytes` at `path` and its SHA-256 digest in the line form
    // ("{digest}  {file name}\n") at `path` + ".sha256".
    void publish(const std::string& path, std::string bytes, std::optional<std::string> last_modified);

    // Listen on 127.0.0.1 on a free port and serve on a thread of its own;
    // returns once connections are accepted. Throws std::runtime_error when
    // no port can be bound.
    void start();
    // Stop serving; safe to call twice.
    void stop();

    // "http://127.0.0.1:{port}".
    std::string base_url() const;
    // Every request received so far, in arrival order.
    std::vector<RegistryRequest> requests() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The lower-case hexadecimal SHA-256 digest of `bytes`.
std::string sha256_hex_of(std::string_view bytes);

}  // namespace fake
