// transfer_tracker: a tracker for bench/transfer.sh that stores nothing, so
// that only the client's memory and time are measured.
//
// Serves on 127.0.0.1, prints "listening on {url}" and "token {token}", and
// answers, for any issue id:
//   POST /api/issues/{id}/attachments   reads the multipart body piece by piece,
//                                       counting the bytes of the part "file"
//                                       and dropping them
//   GET  /api/issues/{id}/attachments   one attachment "big.bin" of --size bytes
//   GET  /api/files/1                   --size bytes, made as they are sent
// Every request needs the bearer token. One line on standard input answers
// "uploaded {bytes}" (the byte count of the last upload); end of input stops
// the tracker.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

namespace {

constexpr std::string_view k_token = "perm:YmVuY2g=.dHJhbnNmZXI=.Bench0Transfer";
constexpr std::size_t k_piece = 256 * 1024;

bool authorized(const httplib::Request& request, httplib::Response& response) {
    if (request.get_header_value("Authorization") == "Bearer " + std::string(k_token)) {
        return true;
    }
    response.status = 401;
    response.set_content(R"({"error":"Unauthorized"})", "application/json");
    return false;
}

nlohmann::ordered_json attachment(const std::string& name, std::uint64_t size) {
    return {{"id", "1"},
            {"name", name},
            {"url", "/api/files/1"},
            {"size", size},
            {"mimeType", "application/octet-stream"},
            {"created", 1700000000000},
            {"author", {{"login", "bench"}, {"fullName", "Bench"}}},
            {"$type", "IssueAttachment"}};
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t size = 200ULL * 1024 * 1024;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--size" && i + 1 < argc) {
            size = std::stoull(argv[++i]);
        } else {
            std::cerr << "usage: transfer_tracker [--size BYTES]\n";
            return 2;
        }
    }
    std::atomic<std::uint64_t> uploaded{0};
    httplib::Server server;
    server.Post(R"(/api/issues/([^/]+)/attachments)",
                [&](const httplib::Request& request, httplib::Response& response,
                    const httplib::ContentReader& content) {
                    if (!authorized(request, response)) {
                        return;
                    }
                    std::string name;
                    std::uint64_t bytes = 0;
                    bool in_file = false;
                    content(
                        [&](const httplib::MultipartFormData& part) {
                            in_file = part.name == "file";
                            if (in_file) {
                                name = part.filename;
                            }
                            return true;
                        },
                        [&](const char*, std::size_t length) {
                            if (in_file) {
                                bytes += length;
                            }
                            return true;
                        });
                    uploaded = bytes;
                    response.set_content(nlohmann::ordered_json::array({attachment(name, bytes)}).dump(),
                                         "application/json");
                });
    server.Get(R"(/api/issues/([^/]+)/attachments)", [&](const httplib::Request& request,
                                                         httplib::Response& response) {
        if (authorized(request, response)) {
            response.set_content(nlohmann::ordered_json::array({attachment("big.bin", size)}).dump(),
                                 "application/json");
        }
    });
    server.Get("/api/files/1", [&](const httplib::Request& request, httplib::Response& response) {
        if (!authorized(request, response)) {
            return;
        }
        response.set_content_provider(size, "application/octet-stream",
                                      [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          static const std::string piece(k_piece, 'z');
                                          const std::size_t n = std::min(length, k_piece);
                                          (void)offset;
                                          return sink.write(piece.data(), n);
                                      });
    });

    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::cerr << "transfer_tracker: cannot listen on 127.0.0.1\n";
        return 1;
    }
    std::thread serving([&] { server.listen_after_bind(); });
    std::cout << "listening on http://127.0.0.1:" << port << "\n"
              << "token " << k_token << std::endl;
    for (std::string line; std::getline(std::cin, line) && line != "quit";) {
        std::cout << "uploaded " << uploaded.load() << std::endl;
    }
    server.stop();
    serving.join();
    return 0;
}
