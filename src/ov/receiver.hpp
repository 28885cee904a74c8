#pragma once

#include <ov/client_error.hpp>
#include <ov/message.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// How an answer is received, for the tracker's requests and the plain ones
// alike: the final status and its header fields, the limit of a success
// body, kept or handed to a sink, its refusal on an announced length, and
// the start of an error body, read no further than it is shown. The HTTP
// library hands it the answer (ov/curl_transfer.hpp); it knows nothing of
// the library.
namespace ov::client {

// An answer with its final status, as received.
struct Answer {
    std::uint16_t status = 0;
    std::vector<HeaderField> headers;  // of the final answer, in the order sent
    // The body of a success without a sink; of any other answer the body in
    // the form errors show (error_body_text); empty when it could not be read
    // whole (`body_error`).
    Bytes body;
    // Set when the body could not be read to its end or was longer than allowed.
    std::optional<TransportError> body_error;
    // Bytes of a success body given to the sink.
    std::uint64_t handed_over = 0;
};

// What came back from one request: an answer, or the failure that kept one
// from arriving. Never neither.
using Received = std::variant<Answer, TransportError>;

// How a request's answer is to be received.
struct ReceiveRules {
    // The most bytes a success body may have, whether kept or handed to
    // `sink`; none for no limit. A success whose Content-Length says more is
    // refused before its body is read.
    std::optional<std::uint64_t> max_body{};
    // Takes the body of a success instead of Answer::body when set.
    const BodySink* sink = nullptr;
    // Whether the answer carries the body it announces: not that of a HEAD
    // request, whose Content-Length is the GET answer's.
    bool body_expected = true;
    // How long an error answer is read, from the start of its head; none
    // for no limit of its own.
    std::optional<std::chrono::milliseconds> error_answer_limit{};
};

// How the HTTP library ended a transfer.
struct TransferEnd {
    enum class Kind {
        complete,   // without a fault
        closed,     // by the end of the connection: early, or where the answer gave no length
        timed_out,  // a time limit ran out
        failed,     // any other way, ours included
    };
    Kind kind = Kind::complete;
    TransportError error;  // the failure, when the end is not `complete`
};

class Receiver {
  public:
    explicit Receiver(ReceiveRules rules);

    // One line of an answer's head as it arrived (line end included), with
    // the status the library read from that head's status line (0 when it
    // has none). False refuses the answer: the transfer is to end.
    bool header_line(std::string_view line, long status);
    // One piece of the body; false when the transfer is to end.
    bool body_piece(std::string_view piece);
    // Whether the transfer is to end now, asked while it waits: an error
    // answer whose time is up.
    bool out_of_time();

    // What the transfer brought, once it has ended as `end` says.
    Received finish(const TransferEnd& end);

  private:
    bool success() const;

    ReceiveRules rules_;
    std::optional<std::uint16_t> status_;     // of the final head, once it has ended
    std::vector<HeaderField> headers_;        // of the latest head
    std::optional<std::uint64_t> announced_;  // its Content-Length
    Bytes body_;                              // a success's body, or the start of any other
    std::uint64_t received_ = 0;              // body bytes that arrived, kept or not
    std::uint64_t handed_over_ = 0;           // bytes given to the sink
    // Why a success body was refused: its announced length, or its length
    // so far, over the limit.
    enum class Refusal { none, announced, grown } refusal_ = Refusal::none;
    std::string announced_digits_;  // the Content-Length refused, as sent
    bool error_body_cut_ = false;   // an error body not read further: what is shown had come
    std::chrono::steady_clock::time_point head_started_;
    std::optional<std::chrono::steady_clock::time_point> error_deadline_;
};

// The failure of a transfer that closed before an answer's head ended.
TransportError head_cut_error();

}  // namespace ov::client
