#include <commands/search.hpp>

#include <commands/context.hpp>

namespace commands::search {

support::Status run(const cli::SearchArgs&, std::optional<std::filesystem::path>, std::optional<std::string>) {
    return std::unexpected(not_available("search"));
}

}  // namespace commands::search
