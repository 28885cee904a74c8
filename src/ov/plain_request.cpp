#include <ov/plain_request.hpp>

#include <ov/curl_transfer.hpp>
#include <ov/receiver.hpp>
#include <support/url.hpp>

#include <utility>
#include <variant>

namespace ov::client {

std::optional<std::string> PlainResponse::header(std::string_view name) const {
    return header_value(headers, name);
}

ClientResult<PlainResponse> send_plain(const PlainRequest& request) {
    const bool head = request.method == PlainMethod::head;
    const TransferHandle handle = new_handle();
    Receiver receiver({.max_body = request.max_body,
                       .sink = request.sink,
                       .body_expected = !head,
                       .error_answer_limit = request.error_answer_limit});
    Received received = transfer(handle.get(),
                                 {.method = head ? Method::head : Method::get,
                                  .url = request.url,
                                  .bearer_token = request.bearer_token,
                                  .accept = request.accept,
                                  .connect_limit = k_plain_connect_timeout,
                                  .stall_limit = plain_stall_limit(),
                                  .file_transfer = request.sink != nullptr,
                                  .max_redirects = request.max_redirects},
                                 receiver)
                            .received;
    if (auto* failure = std::get_if<TransportError>(&received)) {
        return std::unexpected(ClientError{
            ClientError::Transport{support::url::without_password(request.url), std::move(*failure)}});
    }
    Answer& answer = std::get<Answer>(received);
    return PlainResponse{answer.status, std::move(answer.headers), std::move(answer.body),
                         std::move(answer.body_error)};
}

ClientResult<PlainResponse> send_plain(PlainMethod method, const std::string& url, std::size_t max_body) {
    return send_plain(PlainRequest{.method = method, .url = url, .max_body = max_body});
}

}  // namespace ov::client
