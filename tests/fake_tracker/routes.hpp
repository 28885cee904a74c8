#pragma once

// The tracker's REST endpoints over the model. Not part of the public API.

#include <cstdint>
#include <fake_tracker/model.hpp>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fake::routes {

struct Context {
    std::string method;
    std::string path;                                         // raw
    std::vector<std::string> segments;                        // decoded path segments
    std::vector<std::pair<std::string, std::string>> params;  // decoded query parameters
    std::string body;
    std::vector<FilePart> files;
    const model::User* me = nullptr;
    std::int64_t default_top = 42;
    bool ignore_skip = false;
    std::function<std::int64_t(std::int64_t)> skip_as;  // Options::skip_as
};

struct Reply {
    int status = 200;
    std::string body;
    std::string content_type;
};

// Answer an authenticated request (`ctx.me` set).
Reply route(model::Model& model, const Context& ctx);
// A download of an attachment through its signed link, which needs no token;
// nothing when `ctx` is no such download.
std::optional<Reply> download(const model::Model& model, const Context& ctx, bool authenticated);
Reply unauthorized();
Reply forbidden();

}  // namespace fake::routes
