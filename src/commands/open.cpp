#include <commands/open.hpp>

#include <commands/context.hpp>

namespace commands::open {

support::Status run(const cli::OpenArgs&, std::optional<std::filesystem::path>, std::optional<std::string>) {
    return std::unexpected(not_available("open"));
}

}  // namespace commands::open
