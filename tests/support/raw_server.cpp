#include <support/raw_server.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;

// The most of a request that is read: its head, and its body.
constexpr std::size_t k_max_head_bytes = 64 * 1024;
constexpr std::size_t k_max_request_body_bytes = 16 * 1024 * 1024;
// How long a request may take to arrive.
constexpr std::chrono::seconds k_request_time_limit{10};
// How often the server looks whether it is to stop.
constexpr int k_poll_ms = 20;

// The request at the start of `buffer` once its head and body are there.
std::optional<RawRequest> parse_request(const std::string& buffer) {
    const std::size_t head_end = buffer.find("\r\n\r\n");
    if (head_end == std::string::npos) {
        return std::nullopt;
    }
    RawRequest request;
    std::size_t content_length = 0;
    std::size_t at = 0;
    bool first = true;
    while (at < head_end) {
        const std::size_t end = buffer.find("\r\n", at);
        const std::string line = buffer.substr(at, end - at);
        at = end + 2;
        if (first) {
            const std::size_t space = line.find(' ');
            const std::size_t last = line.rfind(' ');
            request.method = line.substr(0, space);
            request.target = space < last ? line.substr(space + 1, last - space - 1) : "";
            first = false;
            continue;
        }
        request.headers.push_back(line);
        constexpr std::string_view k_length = "Content-Length: ";
        if (line.starts_with(k_length)) {
            std::from_chars(line.data() + k_length.size(), line.data() + line.size(), content_length);
        }
    }
    const std::size_t body_start = head_end + 4;
    const std::size_t wanted = std::min(content_length, k_max_request_body_bytes);
    if (buffer.size() < body_start + wanted) {
        return std::nullopt;
    }
    request.body = buffer.substr(body_start, wanted);
    return request;
}

}  // namespace

const std::vector<CutHead>& cut_heads() {
    static const std::vector<CutHead> heads = {
        {"status line only", "HTTP/1.1 200 OK\r\n"},
        {"status line and one header", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"},
        {"a header line without its line end", "HTTP/1.1 200 OK\r\nContent-Length: 2"},
        {"a head without its last line feed", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r"},
        {"100 Continue, then a cut head", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\n"},
        {"HTTP/1.0", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n"},
        {"HTTP/1.0 without a length", "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n"},
        {"a server error", "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\n"},
    };
    return heads;
}

struct RawServer::State {
    int listener = -1;
    int port = 0;
    Clock::time_point deadline;
    std::atomic<bool> stop{false};
    std::vector<RawReply> script;
    mutable std::mutex mutex;
    std::vector<RawRequest> requests;
    std::thread thread;

    bool over() const { return stop || Clock::now() >= deadline; }

    // Wait until `fd` is ready for `events`; false when the server is to stop first.
    bool wait_for(int fd, short events) const {
        while (!over()) {
            pollfd entry{fd, events, 0};
            const int ready = ::poll(&entry, 1, k_poll_ms);
            if (ready > 0) {
                return true;
            }
            if (ready < 0) {
                return false;
            }
        }
        return false;
    }

    std::optional<RawRequest> read_request(int fd) const {
        std::string buffer;
        const auto limit = Clock::now() + k_request_time_limit;
        while (Clock::now() < limit && buffer.size() < k_max_head_bytes + k_max_request_body_bytes) {
            if (auto request = parse_request(buffer)) {
                return request;
            }
            if (!wait_for(fd, POLLIN)) {
                return std::nullopt;
            }
            char chunk[65536];
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) {
                return std::nullopt;
            }
            buffer.append(chunk, static_cast<std::size_t>(got));
        }
        return std::nullopt;
    }

    // False once the client has hung up or the server is to stop.
    bool send_all(int fd, std::string_view bytes) const {
        while (!bytes.empty()) {
            if (!wait_for(fd, POLLOUT)) {
                return false;
            }
            const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    void answer(int fd, const RawReply& reply) const {
        if (!send_all(fd, reply.bytes) || reply.repeat.empty()) {
            return;
        }
        std::size_t sent = 0;
        while (sent < reply.repeat_bytes && !over()) {
            if (reply.pause.count() > 0) {
                std::this_thread::sleep_for(reply.pause);
            }
            const std::string_view piece =
                std::string_view(reply.repeat)
                    .substr(0, std::min(reply.repeat.size(), reply.repeat_bytes - sent));
            if (!send_all(fd, piece)) {
                return;
            }
            sent += piece.size();
        }
    }

    void serve() {
        std::size_t next = 0;
        while (next < script.size() && wait_for(listener, POLLIN)) {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0) {
                continue;
            }
            if (auto request = read_request(fd)) {
                {
                    std::lock_guard lock(mutex);
                    requests.push_back(std::move(*request));
                }
                answer(fd, script[next]);
                ++next;
            }
            // The end of the answer: nothing more will come.
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
        }
        // A request beyond the script finds nobody listening.
        ::close(listener);
    }
};

RawServer::RawServer(std::vector<RawReply> script, std::chrono::seconds lifetime)
    : state_(std::make_unique<State>()) {
    State& state = *state_;
    state.script = std::move(script);
    state.deadline = Clock::now() + lifetime;
    state.listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (state.listener < 0 ||
        ::bind(state.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(state.listener, 16) != 0 ||
        ::getsockname(state.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (state.listener >= 0) {
            ::close(state.listener);
        }
        throw std::runtime_error("raw server: cannot listen on 127.0.0.1");
    }
    state.port = ntohs(address.sin_port);
    state.thread = std::thread([&state] { state.serve(); });
}

RawServer::~RawServer() {
    state_->stop = true;
    state_->thread.join();
}

std::string RawServer::base_url() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

std::vector<RawRequest> RawServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

}  // namespace test_support
