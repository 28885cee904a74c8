#include <support/error.hpp>

namespace support {

const std::string& Error::message() const {
    static const std::string k_no_message;
    return chain.empty() ? k_no_message : chain.back();
}

std::vector<std::string> Error::causes() const {
    std::vector<std::string> out;
    if (chain.size() > 1) {
        out.assign(chain.rbegin() + 1, chain.rend());
    }
    return out;
}

Error make_error(std::string message) { return Error{{std::move(message)}}; }

Error context(Error error, std::string message) {
    error.chain.push_back(std::move(message));
    return error;
}

}  // namespace support
