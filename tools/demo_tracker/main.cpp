// demo_tracker: serve the demo data set (or another seed) on 127.0.0.1 until
// SIGTERM or SIGINT.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fake_tracker/fake_tracker.hpp>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

extern const char* const k_demo_seed;

namespace {

constexpr std::string_view k_usage =
    "usage: demo_tracker [--port N] [--issues N] [--token T] [--seed FILE]\n"
    "\n"
    "Serves an in-memory issue tracker on 127.0.0.1 and, once it accepts\n"
    "connections, prints\n"
    "\n"
    "    listening on http://127.0.0.1:{port}\n"
    "    token: {token}\n"
    "\n"
    "with an API token of its user (dana, or the first user of a seed) to log\n"
    "in with: the one of --token when given. A seed that holds no token of its\n"
    "first user gets no token line.\n"
    "\n"
    "  --port N     port to listen on; 0 (the default) picks a free one\n"
    "  --issues N   add N generated issues to the WEB project (assigned to dana)\n"
    "  --token T    make T an API token of its user\n"
    "  --seed FILE  serve this seed instead of the demo data set\n"
    "\n"
    "Built-in token of dana: perm:ZGFuYQ==.ZGVtbw==.DemoTokenForDana\n";

struct Arguments {
    std::uint16_t port = 0;
    std::size_t issues = 0;
    std::optional<std::string> token;
    std::optional<std::string> seed_path;
};

std::optional<unsigned long> number(std::string_view text, unsigned long max) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos || text.size() > 9) {
        return std::nullopt;
    }
    auto value = std::stoul(std::string(text));
    return value <= max ? std::optional(value) : std::nullopt;
}

// Arguments, or nothing after printing why they are wrong.
std::optional<Arguments> parse(int argc, char** argv) {
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        std::string_view flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            std::cout << k_usage;
            std::exit(0);
        }
        if (i + 1 >= argc) {
            std::cerr << "demo_tracker: " << flag << " needs a value\n" << k_usage;
            return std::nullopt;
        }
        std::string_view value = argv[++i];
        if (flag == "--port") {
            auto port = number(value, 65535);
            if (!port) {
                std::cerr << "demo_tracker: invalid port '" << value << "'\n";
                return std::nullopt;
            }
            args.port = static_cast<std::uint16_t>(*port);
        } else if (flag == "--issues") {
            auto count = number(value, 1'000'000);
            if (!count) {
                std::cerr << "demo_tracker: invalid issue count '" << value << "'\n";
                return std::nullopt;
            }
            args.issues = *count;
        } else if (flag == "--token") {
            if (value.empty()) {
                std::cerr << "demo_tracker: the token must not be empty\n";
                return std::nullopt;
            }
            args.token = std::string(value);
        } else if (flag == "--seed") {
            args.seed_path = std::string(value);
        } else {
            std::cerr << "demo_tracker: unknown option '" << flag << "'\n" << k_usage;
            return std::nullopt;
        }
    }
    return args;
}

// The data to serve, and the token its user logs in with, if there is one.
struct Served {
    fake::Json seed;
    std::optional<std::string> token;
};

// The first token of `seed` that authenticates as `login`.
std::optional<std::string> token_of(const fake::Json& seed, const std::string& login) {
    const auto tokens = seed.find("tokens");
    if (tokens == seed.end() || !tokens->is_object()) {
        return std::nullopt;
    }
    for (const auto& [token, owner] : tokens->items()) {
        if (owner.is_string() && owner.get<std::string>() == login) {
            return token;
        }
    }
    return std::nullopt;
}

Served load_seed(const Arguments& args) {
    fake::Json seed;
    if (args.seed_path) {
        std::FILE* file = std::fopen(args.seed_path->c_str(), "rb");
        if (file == nullptr) {
            throw std::invalid_argument("cannot read " + *args.seed_path);
        }
        std::string text;
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
            text.append(buffer, n);
        }
        std::fclose(file);
        seed = fake::Json::parse(text);
    } else {
        seed = fake::Json::parse(k_demo_seed);
    }
    const std::string owner = args.seed_path ? seed["users"].at(0).value("login", "") : "dana";
    if (args.token) {
        seed["tokens"][*args.token] = owner;
    }
    if (args.issues > 0) {
        fake::GenerateOptions options;
        options.project = args.seed_path ? seed["projects"].at(0).value("shortName", "") : "WEB";
        options.assignee = owner;
        if (!args.seed_path) {
            options.sprint = "Sprint 42";
        }
        fake::add_generated_issues(seed, args.issues, options);
    }
    std::optional<std::string> token = args.token ? args.token : token_of(seed, owner);
    return Served{.seed = std::move(seed), .token = std::move(token)};
}

// Whether something listens on 127.0.0.1:`port`. The tracker's server would
// share the port with a listener that allows it, such as another demo
// tracker, and each would then answer some of the requests from its own data;
// a bind that allows only the reuse of closed connections' ports finds it.
bool port_taken(std::uint16_t port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    if (probe < 0) {
        return false;
    }
    const int yes = 1;
    ::setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool taken = ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
                       errno == EADDRINUSE;
    ::close(probe);
    return taken;
}

}  // namespace

int main(int argc, char** argv) {
    auto args = parse(argc, argv);
    if (!args) {
        return 2;
    }
    // Block the stop signals in every thread; the main thread takes them with sigwait.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    if (args->port != 0 && port_taken(args->port)) {
        std::cerr << "demo_tracker: port " << args->port
                  << " of 127.0.0.1 is in use; --port 0 picks a free one\n";
        return 1;
    }
    try {
        fake::Options options;
        options.port = args->port;
        Served served = load_seed(*args);
        fake::FakeTracker tracker(served.seed, options);
        tracker.start();
        // One write, so that a reader of the first line finds the second one there too.
        std::string announcement = "listening on " + tracker.base_url() + "\n";
        if (served.token) {
            announcement += "token: " + *served.token + "\n";
        }
        std::cout << announcement << std::flush;
        int received = 0;
        sigwait(&stop_signals, &received);
        tracker.stop();
    } catch (const std::exception& error) {
        std::cerr << "demo_tracker: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
