#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <fake_tracker/fake_tracker.hpp>
#include <fake_tracker/model.hpp>
#include <fake_tracker/routes.hpp>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace fake {

namespace {

std::vector<std::pair<std::string, std::string>> split_query(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> params;
    while (!query.empty()) {
        auto amp = query.find('&');
        auto item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (item.empty()) {
            continue;
        }
        auto eq = item.find('=');
        auto name = model::percent_decode(item.substr(0, eq), true);
        auto value =
            eq == std::string_view::npos ? std::string() : model::percent_decode(item.substr(eq + 1), true);
        params.emplace_back(std::move(name), std::move(value));
    }
    return params;
}

std::vector<std::string> split_path(std::string_view path) {
    std::vector<std::string> segments;
    std::size_t start = 1;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        auto end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start) {
            segments.push_back(model::percent_decode(path.substr(start, end - start), false));
        }
        start = end + 1;
    }
    return segments;
}

// cpp-httplib keeps no handle of the connection for a handler, so the
// connection is found among the process's sockets by its two addresses.
std::optional<int> connection_fd(const httplib::Request& req) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (const std::exception&) {
            continue;
        }
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t local_len = sizeof(local);
        socklen_t peer_len = sizeof(peer);
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_len) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0 ||
            local.ss_family != AF_INET || peer.ss_family != AF_INET) {
            continue;
        }
        auto port_of = [](const sockaddr_storage& address) {
            return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
        };
        if (port_of(local) == req.local_port && port_of(peer) == req.remote_port) {
            return fd;
        }
    }
    return std::nullopt;
}

void shut_down_connection(const httplib::Request& req) {
    if (const auto fd = connection_fd(req)) {
        shutdown(*fd, SHUT_RDWR);
    }
}

// The socket's inode, which no other socket has while it is open.
std::optional<ino_t> connection_inode(const httplib::Request& req) {
    struct stat info {};
    const auto fd = connection_fd(req);
    if (!fd || fstat(*fd, &info) != 0) {
        return std::nullopt;
    }
    return info.st_ino;
}

bool is_pseudo_header(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

}  // namespace

struct FakeTracker::State {
    struct Script {
        std::string method;
        std::string path;
        std::deque<Canned> queue;
    };

    Options options;
    mutable std::mutex mutex;  // guards model, requests and scripts
    model::Model model;
    std::vector<RecordedRequest> requests;
    std::vector<Script> scripts;
    // Collection answers so far per path, for Options::varied_pages and the options after it.
    std::map<std::string, std::size_t> collection_answers;
    std::map<ino_t, int> connections;  // socket inode to number, with number_connections

    httplib::Server server;
    std::thread thread;
    std::uint16_t port = 0;
    std::mutex stop_mutex;
    std::condition_variable stop_signal;
    bool stopping = false;

    std::optional<Canned> take_script(const RecordedRequest& request) {
        for (auto& script : scripts) {
            bool path_matches = script.path.find('?') == std::string::npos ? script.path == request.path
                                                                           : script.path == request.target;
            if (path_matches && model::iequals(script.method, request.method) && !script.queue.empty()) {
                auto canned = std::move(script.queue.front());
                script.queue.pop_front();
                return canned;
            }
        }
        return std::nullopt;
    }

    // Sleep for `delay` unless the tracker stops first.
    void wait(std::chrono::milliseconds delay) {
        std::unique_lock lock(stop_mutex);
        stop_signal.wait_for(lock, delay, [&] { return stopping; });
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest record;
        record.method = req.method;
        record.target = req.target;
        auto question = req.target.find('?');
        record.path = req.target.substr(0, question);
        record.query = question == std::string::npos ? std::string() : req.target.substr(question + 1);
        for (const auto& [name, value] : req.headers) {
            if (!is_pseudo_header(name)) {
                record.headers.push_back({name, value});
            }
        }
        record.body = req.body;
        for (const auto& [name, file] : req.files) {
            record.files.push_back({file.name, file.filename, file.content_type, file.content});
        }

        std::optional<Canned> canned;
        bool reused = false;
        {
            std::lock_guard lock(mutex);
            if (options.number_connections) {
                const auto inode = connection_inode(req);
                const auto [at, added] =
                    connections.try_emplace(inode.value_or(0), static_cast<int>(connections.size()) + 1);
                record.connection = at->second;
                reused = !added;
            }
            requests.push_back(record);
            canned = take_script(record);
        }
        if (canned && canned->kind == Canned::Kind::drop_if_reused) {
            if (reused) {
                shut_down_connection(req);
                return;
            }
            canned->kind = Canned::Kind::model;
        }
        if (canned) {
            if (canned->delay.count() > 0) {
                wait(canned->delay);
            }
            if (canned->kind != Canned::Kind::model) {
                answer_canned(*canned, req, res);
                return;
            }
        }
        auto reply = answer_model(record);
        reshape_collection(record.path, reply);
        res.status = reply.status;
        res.set_content(reply.body, reply.content_type.c_str());
    }

    void answer_canned(const Canned& canned, const httplib::Request& req, httplib::Response& res) {
        if (canned.kind == Canned::Kind::drop) {
            shut_down_connection(req);
            return;
        }
        res.status = canned.status;
        std::string content_type = "application/json;charset=UTF-8";
        for (const auto& header : canned.headers) {
            if (model::iequals(header.name, "Content-Type")) {
                content_type = header.value;
            } else {
                res.set_header(header.name.c_str(), header.value);
            }
        }
        if (canned.kind == Canned::Kind::generated || canned.kind == Canned::Kind::generated_chunked) {
            auto pattern =
                std::make_shared<std::string>(canned.body.empty() ? std::string("x") : canned.body);
            const std::size_t size = canned.size;
            const auto write_from = [pattern, size](std::size_t offset, httplib::DataSink& sink) {
                std::string chunk(std::min<std::size_t>(size - offset, 64 * 1024), '\0');
                for (std::size_t i = 0; i < chunk.size(); ++i) {
                    chunk[i] = (*pattern)[(offset + i) % pattern->size()];
                }
                return sink.write(chunk.data(), chunk.size());
            };
            if (canned.kind == Canned::Kind::generated) {
                res.set_content_provider(
                    size, content_type.c_str(),
                    [write_from](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        return write_from(offset, sink);
                    });
            } else {
                res.set_chunked_content_provider(
                    content_type.c_str(), [write_from, size](std::size_t offset, httplib::DataSink& sink) {
                        if (offset >= size) {
                            sink.done();
                            return true;
                        }
                        return write_from(offset, sink);
                    });
            }
            return;
        }
        if (canned.kind == Canned::Kind::truncated) {
            auto body = std::make_shared<std::string>(canned.body);
            res.set_content_provider(body->size() * 2 + 16, content_type.c_str(),
                                     [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset == 0 && !body->empty()) {
                                             sink.write(body->data(), body->size());
                                         }
                                         return false;  // ends the connection short of Content-Length
                                     });
            return;
        }
        res.set_content(canned.body, content_type.c_str());
    }

    // Options::varied_pages, reverse_every_second_page and answers_per_path:
    // give the collection answer `reply` at `path` its order and leading
    // byte, or make it empty once the path had its share.
    void reshape_collection(const std::string& path, routes::Reply& reply) {
        const bool counted =
            options.varied_pages != 0 || options.reverse_every_second_page || options.answers_per_path != 0;
        if (!counted || reply.status != 200 || !reply.body.starts_with('[')) {
            return;
        }
        std::size_t answered = 0;
        {
            std::lock_guard lock(mutex);
            answered = ++collection_answers[path];
        }
        for (const std::size_t limit : {options.varied_pages, options.answers_per_path}) {
            if (limit != 0 && answered > limit) {
                reply.body = "[]";
                return;
            }
        }
        if (options.reverse_every_second_page && answered % 2 == 0) {
            Json page = Json::parse(reply.body);
            std::reverse(page.begin(), page.end());
            reply.body = page.dump();
        }
        if (options.varied_pages != 0) {
            reply.body.insert(reply.body.begin(), answered % 2 == 0 ? ' ' : '\n');
        }
    }

    routes::Reply answer_model(const RecordedRequest& record) {
        routes::Context ctx;
        ctx.method = record.method == "HEAD" ? "GET" : record.method;
        ctx.path = record.path;
        ctx.segments = split_path(record.path);
        ctx.params = split_query(record.query);
        ctx.body = record.body;
        ctx.files = record.files;
        ctx.default_top = options.default_top;
        ctx.ignore_skip = options.ignore_skip;
        ctx.skip_as = options.skip_as;

        std::lock_guard lock(mutex);
        const model::User* me = nullptr;
        if (auto authorization = record.header("Authorization")) {
            constexpr std::string_view k_scheme = "bearer ";
            if (authorization->size() > k_scheme.size() &&
                model::iequals(authorization->substr(0, k_scheme.size()), k_scheme)) {
                auto token = model.tokens.find(authorization->substr(k_scheme.size()));
                if (token != model.tokens.end()) {
                    me = model.user(token->second);
                }
            }
        }
        if (me == nullptr) {
            if (auto reply = routes::download(model, ctx, false)) {
                return *reply;
            }
            return routes::unauthorized();
        }
        if (me->banned) {
            return routes::forbidden();
        }
        ctx.me = me;
        return routes::route(model, ctx);
    }
};

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& h : headers) {
        if (model::iequals(h.name, name)) {
            return h.value;
        }
    }
    return std::nullopt;
}

std::optional<std::string> RecordedRequest::param(std::string_view name) const {
    for (const auto& [key, value] : split_query(query)) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

Json RecordedRequest::json() const { return Json::parse(body, nullptr, false); }

Canned respond(int status, std::string body) {
    Canned canned;
    canned.status = status;
    canned.body = std::move(body);
    return canned;
}

Canned respond_json(int status, const Json& body) { return respond(status, body.dump()); }

Canned truncated(int status, std::string body) {
    auto canned = respond(status, std::move(body));
    canned.kind = Canned::Kind::truncated;
    return canned;
}

Canned generated(int status, std::size_t size, std::string pattern) {
    auto canned = respond(status, std::move(pattern));
    canned.kind = Canned::Kind::generated;
    canned.size = size;
    return canned;
}

Canned generated_chunked(int status, std::size_t size, std::string pattern) {
    auto canned = generated(status, size, std::move(pattern));
    canned.kind = Canned::Kind::generated_chunked;
    return canned;
}

Canned dropped_if_reused() {
    Canned canned;
    canned.kind = Canned::Kind::drop_if_reused;
    return canned;
}

Canned dropped() {
    Canned canned;
    canned.kind = Canned::Kind::drop;
    return canned;
}

Canned pass_to_model(std::chrono::milliseconds delay) {
    Canned canned;
    canned.kind = Canned::Kind::model;
    canned.delay = delay;
    return canned;
}

FakeTracker::FakeTracker(const Json& seed, Options options) : state_(std::make_unique<State>()) {
    state_->options = options;
    state_->model = model::seed_model(seed, options.now_ms);
    state_->server.set_keep_alive_max_count(100'000);
    state_->server.set_keep_alive_timeout(2);
    // Answers go out in several writes; without this each one waits for a delayed ACK.
    state_->server.set_tcp_nodelay(true);
    state_->server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    auto handler = [state = state_.get()](const httplib::Request& req, httplib::Response& res) {
        state->handle(req, res);
    };
    state_->server.Get(".*", handler);
    state_->server.Post(".*", handler);
    state_->server.Put(".*", handler);
    state_->server.Patch(".*", handler);
    state_->server.Delete(".*", handler);
    state_->server.Options(".*", handler);
}

FakeTracker::~FakeTracker() { stop(); }

void FakeTracker::start() {
    if (state_->thread.joinable()) {
        return;
    }
    if (state_->stopping) {
        throw std::logic_error("fake tracker: a stopped tracker cannot be started again");
    }
    // A client that hangs up mid-answer must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    int port = -1;
    if (state_->options.port == 0) {
        port = state_->server.bind_to_any_port("127.0.0.1");
    } else if (state_->server.bind_to_port("127.0.0.1", state_->options.port)) {
        port = state_->options.port;
    }
    if (port <= 0) {
        throw std::runtime_error("fake tracker: cannot listen on 127.0.0.1 port " +
                                 std::to_string(state_->options.port));
    }
    state_->port = static_cast<std::uint16_t>(port);
    state_->thread = std::thread([state = state_.get()] { state->server.listen_after_bind(); });
    // stop() only takes effect once the accept loop runs.
    for (int i = 0; i < 5000 && !state_->server.is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void FakeTracker::stop() {
    {
        std::lock_guard lock(state_->stop_mutex);
        state_->stopping = true;
    }
    state_->stop_signal.notify_all();
    if (state_->thread.joinable()) {
        state_->server.stop();
        state_->thread.join();
    }
}

std::uint16_t FakeTracker::port() const { return state_->port; }

std::string FakeTracker::base_url() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

std::vector<RecordedRequest> FakeTracker::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

void FakeTracker::clear_requests() {
    std::lock_guard lock(state_->mutex);
    state_->requests.clear();
}

void FakeTracker::script(std::string method, std::string path, std::vector<Canned> responses) {
    std::lock_guard lock(state_->mutex);
    for (auto& script : state_->scripts) {
        if (script.method == method && script.path == path) {
            script.queue.insert(script.queue.end(), responses.begin(), responses.end());
            return;
        }
    }
    state_->scripts.push_back({std::move(method), std::move(path), {responses.begin(), responses.end()}});
}

std::size_t FakeTracker::pending_scripts() const {
    std::lock_guard lock(state_->mutex);
    std::size_t pending = 0;
    for (const auto& script : state_->scripts) {
        pending += script.queue.size();
    }
    return pending;
}

void FakeTracker::clear_scripts() {
    std::lock_guard lock(state_->mutex);
    state_->scripts.clear();
}

std::optional<Json> FakeTracker::issue(std::string_view id) const {
    std::lock_guard lock(state_->mutex);
    const auto& m = state_->model;
    const auto* issue = m.issue(id);
    if (issue == nullptr) {
        return std::nullopt;
    }
    auto doc = model::issue_doc(m, *issue);
    Json comments = Json::array();
    for (const auto& c : issue->comments) {
        comments.push_back(model::comment_doc(m, *issue, c));
    }
    Json work_items = Json::array();
    for (const auto& w : issue->work_items) {
        work_items.push_back(model::work_item_doc(m, *issue, w));
    }
    Json attachments = Json::array();
    for (const auto& a : issue->attachments) {
        attachments.push_back(model::attachment_doc(m, *issue, a));
    }
    doc["comments"] = std::move(comments);
    doc["workItems"] = std::move(work_items);
    doc["attachments"] = std::move(attachments);
    doc["sprints"] = model::issue_sprints_doc(m, *issue);
    doc["links"] = model::link_groups_doc(m, *issue);
    return doc;
}

std::vector<std::string> FakeTracker::issue_ids() const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> ids;
    for (const auto& issue : state_->model.issues) {
        ids.push_back(issue.id_readable);
    }
    return ids;
}

std::int64_t FakeTracker::now_ms() const {
    std::lock_guard lock(state_->mutex);
    return state_->model.now();
}

}  // namespace fake
