#include <commands/list.hpp>

#include <commands/context.hpp>

namespace commands::list {

support::Status run(const cli::ListArgs&, std::optional<std::filesystem::path>, std::optional<std::string>) {
    return std::unexpected(not_available("list"));
}

}  // namespace commands::list
