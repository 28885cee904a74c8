#include <fmt/format.h>

#include <ov/api.hpp>
#include <ov/api/detail.hpp>

namespace ov::api {

namespace {

constexpr std::uint32_t k_sprint_page_size = 100;

}  // namespace

ApiResult<std::vector<models::Sprint>> list_sprints(const client::Client& client,
                                                    std::string_view board_name) {
    auto boards = detail::get<std::vector<models::AgileBoard>>(client, std::string(k_agile_boards_path));
    if (!boards) {
        return std::unexpected(std::move(boards).error());
    }
    for (const models::AgileBoard& board : *boards) {
        if (board.name == board_name) {
            return fetch_all_sprints(client, board.id);
        }
    }
    return std::unexpected(board_not_found(std::string(board_name)));
}

ApiResult<std::vector<models::Sprint>> fetch_all_sprints(const client::Client& client,
                                                         std::string_view board_id) {
    const std::string board = client::encode_component(board_id);
    std::vector<models::Sprint> sprints;
    std::uint32_t skip = 0;
    while (true) {
        auto page = detail::get<std::vector<models::Sprint>>(
            client,
            fmt::format("/api/agiles/{}/sprints?fields=id,name,isCurrent,start,finish&$top={}&$skip={}",
                        board, k_sprint_page_size, skip));
        if (!page) {
            return std::unexpected(std::move(page).error());
        }
        const std::size_t page_len = page->size();
        sprints.insert(sprints.end(), std::make_move_iterator(page->begin()),
                       std::make_move_iterator(page->end()));
        auto next = next_page_skip(skip, k_sprint_page_size, page_len);
        if (!next) {
            return sprints;
        }
        auto next_skip = detail::checked_skip(*next);
        if (!next_skip) {
            return std::unexpected(std::move(next_skip).error());
        }
        skip = *next_skip;
    }
}

}  // namespace ov::api
