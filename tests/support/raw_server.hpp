#pragma once

// A server on 127.0.0.1 for answers no HTTP library sends: cut inside their
// head, endless, dripping. Each connection's request is read (its head, then
// as many body bytes as its Content-Length says), the next scripted reply is
// sent byte for byte and the connection is closed.
//
//     test_support::RawServer server({{.bytes = "HTTP/1.1 200 OK\r\n"}});
//     run `ov` against server.base_url() ...
//     EXPECT_EQ(server.requests().size(), 1u);
//
// Every stream is bounded in bytes and time: an endless reply ends after
// `repeat_bytes`, and the server stops by itself once its script is spent
// (a connection beyond it is refused) or its lifetime is over.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

// What one connection is sent after its request.
struct RawReply {
    // Sent first, at once.
    std::string bytes{};
    // Then sent again and again, `pause` apart, until `repeat_bytes` of it
    // have gone or the client hangs up: an endless answer, fast or dripping.
    std::string repeat{};
    std::size_t repeat_bytes = 0;
    std::chrono::milliseconds pause{0};
};

// One request as it arrived.
struct RawRequest {
    std::string method;
    std::string target;
    std::vector<std::string> headers;  // the header lines, in order
    std::string body;

    // "{method} {target}".
    std::string line() const { return method + " " + target; }
};

// An answer's head that the connection ends before its blank line, under
// a name that says where it was cut.
struct CutHead {
    const char* name;
    std::string bytes;
};

// The cut points every kind of request is tried with.
const std::vector<CutHead>& cut_heads();

class RawServer {
  public:
    // Listen on a free port of 127.0.0.1 and serve `script`, one reply a
    // connection, until it is spent, `lifetime` is over or the server is
    // destroyed.
    explicit RawServer(std::vector<RawReply> script,
                       std::chrono::seconds lifetime = std::chrono::seconds(60));
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    // "http://127.0.0.1:{port}".
    std::string base_url() const;
    // The requests received so far, in order.
    std::vector<RawRequest> requests() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace test_support
