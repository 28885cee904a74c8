// bench_tracker: the fake tracker with N generated issues, for bench/run.sh.
//
// Serves on 127.0.0.1, prints "listening on {url}" and "token {token}", then
// reads commands from standard input, one a line, answering each with one line:
//   log FILE   write "{method} {target}" of every request received since the
//              last log or clear to FILE; answers "requests {count}"
//   clear      forget the requests received so far; answers "ok"
// End of input (or "quit") stops the tracker.
//
// The seed is the fake tracker's minimal one (user alice, project GEN, board
// "GEN Board") with every generated issue unresolved, assigned to alice and in
// the board's current sprint, so that a plain `ov list` finds exactly N issues
// and every per-issue sprint look-up returns one sprint.

#include <fake_tracker/fake_tracker.hpp>

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view k_usage = "usage: bench_tracker [--issues N]\n";

}  // namespace

int main(int argc, char** argv) {
    std::size_t issues = 1000;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--issues" && i + 1 < argc) {
            const std::string value = argv[++i];
            if (value.empty() || value.size() > 7 ||
                value.find_first_not_of("0123456789") != std::string::npos) {
                std::cerr << "bench_tracker: invalid issue count '" << value << "'\n";
                return 2;
            }
            issues = std::stoul(value);
        } else {
            std::cerr << k_usage;
            return flag == "--help" ? 0 : 2;
        }
    }

    try {
        fake::Json seed = fake::minimal_seed();
        fake::GenerateOptions generate;
        generate.sprint = "GEN 2";
        fake::add_generated_issues(seed, issues, generate);
        fake::FakeTracker tracker(seed);
        tracker.start();
        std::cout << "listening on " << tracker.base_url() << "\n"
                  << "token " << fake::k_token << std::endl;

        for (std::string line; std::getline(std::cin, line) && line != "quit";) {
            if (line == "clear") {
                tracker.clear_requests();
                std::cout << "ok" << std::endl;
            } else if (line.starts_with("log ")) {
                const auto requests = tracker.requests();
                tracker.clear_requests();
                std::ofstream out(line.substr(4));
                for (const auto& request : requests) {
                    out << request.method << ' ' << request.target << '\n';
                }
                out.close();
                if (!out) {
                    std::cout << "error cannot write " << line.substr(4) << std::endl;
                } else {
                    std::cout << "requests " << requests.size() << std::endl;
                }
            } else {
                std::cout << "error unknown command '" << line << "'" << std::endl;
            }
        }
        tracker.stop();
    } catch (const std::exception& error) {
        std::cerr << "bench_tracker: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
