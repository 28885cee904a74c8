#include <fmt/format.h>

#include <ov/api.hpp>
#include <ov/api/detail.hpp>

namespace ov::api {

ApiResult<std::vector<models::AgileBoard>> list_agile_boards(const client::Client& client) {
    return detail::get_all_pages<models::AgileBoard>(client, k_agile_boards_path);
}

ApiResult<std::vector<models::Sprint>> list_sprints(const client::Client& client,
                                                    std::string_view board_name) {
    OV_TRY_ASSIGN(const auto boards, list_agile_boards(client));
    for (const models::AgileBoard& board : boards) {
        if (board.name == board_name) {
            return fetch_all_sprints(client, board.id);
        }
    }
    return std::unexpected(board_not_found(std::string(board_name)));
}

ApiResult<std::vector<models::Sprint>> fetch_all_sprints(const client::Client& client,
                                                         std::string_view board_id) {
    return detail::get_all_pages<models::Sprint>(
        client, fmt::format("/api/agiles/{}/sprints?fields=id,name,isCurrent,start,finish",
                            client::encode_component(board_id)));
}

}  // namespace ov::api
