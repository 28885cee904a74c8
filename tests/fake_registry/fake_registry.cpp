#include <fake_registry/fake_registry.hpp>

#include <httplib.h>
#include <openssl/evp.h>

#include <strings.h>
#include <array>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace fake {

// However long a stalled answer is held when nobody stops the registry.
constexpr std::chrono::seconds k_longest_stall{60};

struct FakeRegistry::State {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::map<std::string, RegistryFile> files;
    std::vector<RegistryRequest> requests;
    std::condition_variable stopping_changed;
    bool stopping = false;

    // Send nothing more until the registry stops (cpp-httplib does not tell
    // a handler that its client has gone).
    void hold(std::unique_lock<std::mutex>& lock) {
        stopping_changed.wait_for(lock, k_longest_stall, [this] { return stopping; });
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        RegistryRequest record{req.method, req.path, {}};
        for (const auto& [name, value] : req.headers) {
            // cpp-httplib adds the peer addresses itself; they were not sent.
            if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" &&
                name != "LOCAL_PORT") {
                record.headers.emplace_back(name, value);
            }
        }
        std::unique_lock lock(mutex);
        requests.push_back(std::move(record));
        const auto found = files.find(req.path);
        if (found == files.end()) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        const RegistryFile file = found->second;
        const bool head = req.method == "HEAD";
        if (file.stall == (head ? Stall::head_answer : Stall::get_answer)) {
            hold(lock);
            return;
        }
        res.status = head ? file.head_status.value_or(file.status) : file.status;
        if (file.last_modified) {
            res.set_header("Last-Modified", *file.last_modified);
        }
        for (const auto& [name, value] : file.headers) {
            res.set_header(name, value);
        }
        if (!head && file.chunked) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [body = file.body](std::size_t, httplib::DataSink& sink) {
                                                 sink.write(body.data(), body.size());
                                                 sink.done();
                                                 return true;
                                             });
            return;
        }
        if (head || (file.stall != Stall::get_body && !file.content_length)) {
            res.set_content(file.body, "application/octet-stream");
            return;
        }
        // What is sent before the answer stops.
        const std::string sent =
            file.stall == Stall::get_body ? file.body.substr(0, file.body.size() / 2) : file.body;
        const std::uint64_t announced = file.content_length.value_or(file.body.size());
        res.set_content_provider(
            static_cast<std::size_t>(announced), "application/octet-stream",
            [this, sent, stall = file.stall](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset == 0 && !sent.empty()) {
                    sink.write(sent.data(), sent.size());
                }
                if (stall == Stall::get_body) {
                    std::unique_lock held(mutex);
                    hold(held);
                }
                return false;  // ends the connection
            });
    }
};

std::optional<std::string> RegistryRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

FakeRegistry::FakeRegistry() : state_(std::make_unique<State>()) {
    state_->server.Get(".*", [state = state_.get()](const httplib::Request& req, httplib::Response& res) {
        state->handle(req, res);
    });
}

FakeRegistry::~FakeRegistry() { stop(); }

void FakeRegistry::put(const std::string& path, RegistryFile file) {
    std::lock_guard lock(state_->mutex);
    state_->files[path] = std::move(file);
}

void FakeRegistry::publish(const std::string& path, std::string bytes,
                           std::optional<std::string> last_modified) {
    const std::string digest = sha256_hex_of(bytes);
    const std::string name = path.substr(path.rfind('/') + 1);
    put(path, {.body = std::move(bytes), .last_modified = last_modified});
    put(path + ".sha256", {.body = digest + "  " + name + "\n", .last_modified = last_modified});
}

void FakeRegistry::start() {
    if (state_->thread.joinable()) {
        return;
    }
    // A client that hangs up mid-answer must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    state_->port = state_->server.bind_to_any_port("127.0.0.1");
    if (state_->port <= 0) {
        throw std::runtime_error("fake registry: cannot listen on 127.0.0.1");
    }
    state_->thread = std::thread([state = state_.get()] { state->server.listen_after_bind(); });
    // stop() only takes effect once the accept loop runs.
    for (int i = 0; i < 5000 && !state_->server.is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void FakeRegistry::stop() {
    if (state_->thread.joinable()) {
        {
            std::lock_guard lock(state_->mutex);
            state_->stopping = true;
        }
        state_->stopping_changed.notify_all();
        state_->server.stop();
        state_->thread.join();
    }
}

std::string FakeRegistry::base_url() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

std::vector<RegistryRequest> FakeRegistry::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

std::string sha256_hex_of(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        std::array<char, 3> pair{};
        std::snprintf(pair.data(), pair.size(), "%02x", digest[i]);
        out += pair.data();
    }
    return out;
}

}  // namespace fake
