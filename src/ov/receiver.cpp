#include <ov/receiver.hpp>

#include <ov/limits.hpp>
#include <support/http_status.hpp>
#include <support/text.hpp>
#include <support/unicode.hpp>

#include <fmt/format.h>

#include <utility>

namespace ov::client {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view k_too_large = "response body too large";

TransportError announced_too_large(std::string_view announced, std::uint64_t limit) {
    return TransportError{
        0, std::string(k_too_large),
        fmt::format("the answer announces {} bytes, more than the {} allowed", announced, limit)};
}

TransportError grown_too_large(std::uint64_t limit) {
    return TransportError{0, std::string(k_too_large),
                          fmt::format("the body is longer than {} bytes", limit)};
}

bool is_line_end(std::string_view line) { return line == "\r\n" || line == "\n"; }

// `digits` without leading zeros, as a length is shown.
std::string_view shown_digits(std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? digits.substr(0, 1) : digits.substr(first);
}

}  // namespace

std::optional<std::string> header_value(const std::vector<HeaderField>& fields, std::string_view name) {
    const std::string wanted = support::unicode::ascii_lowercase(name);
    for (const HeaderField& field : fields) {
        if (support::unicode::ascii_lowercase(field.name) == wanted) {
            return field.value;
        }
    }
    return std::nullopt;
}

TransportError head_cut_error() {
    return TransportError{0, "incomplete answer", "the connection closed before the answer's headers ended"};
}

Receiver::Receiver(ReceiveRules rules) : rules_(std::move(rules)) {}

bool Receiver::success() const { return status_ && support::http_status::is_success(*status_); }

bool Receiver::header_line(std::string_view line, long status) {
    if (line.starts_with("HTTP/")) {
        // Each head (an informational one, a redirect's, the final one)
        // starts afresh, and so does its time.
        status_.reset();
        headers_.clear();
        announced_.reset();
        error_deadline_.reset();
        head_started_ = Clock::now();
        return true;
    }
    if (status_) {
        // The trailers of a chunked body: nothing the answer depends on.
        return true;
    }
    if (is_line_end(line)) {
        // Informational answers (100 Continue) are followed by the real one.
        if (status >= 200 && status <= 999) {
            status_ = static_cast<std::uint16_t>(status);
            if (!success() && rules_.error_answer_limit) {
                error_deadline_ = head_started_ + *rules_.error_answer_limit;
            }
        }
        return true;
    }
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !headers_.empty()) {
        headers_.back().value += " ";
        headers_.back().value += support::text::trim_ascii_blanks(line);
        return true;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return true;
    }
    HeaderField field{std::string(support::text::trim_ascii_blanks(line.substr(0, colon))),
                      std::string(support::text::trim_ascii_blanks(line.substr(colon + 1)))};
    const bool length = support::unicode::ascii_lowercase(field.name) == "content-length";
    headers_.push_back(std::move(field));
    if (!length) {
        return true;
    }
    const std::string& value = headers_.back().value;
    announced_ = decimal_number(value);
    const bool success_head = status >= 200 && status <= 299;
    if (success_head && rules_.body_expected && rules_.max_body && announced_ &&
        *announced_ > *rules_.max_body) {
        // Refused before any of the body is read. The answer did come, so a
        // read is not sent again.
        status_ = static_cast<std::uint16_t>(status);
        refusal_ = Refusal::announced;
        announced_digits_ = std::string(shown_digits(value));
        return false;
    }
    return true;
}

bool Receiver::body_piece(std::string_view piece) {
    if (!success()) {
        // An error body is only ever shown in part: the rest is not waited for.
        received_ += piece.size();
        if (body_.size() + piece.size() > k_error_body_shown_bytes) {
            body_.append(piece.substr(0, k_error_body_shown_bytes - body_.size()));
            error_body_cut_ = true;
            return false;
        }
        body_.append(piece);
        return !out_of_time();
    }
    if (rules_.max_body && piece.size() > *rules_.max_body - std::min(received_, *rules_.max_body)) {
        refusal_ = Refusal::grown;
        return false;
    }
    received_ += piece.size();
    if (rules_.sink != nullptr) {
        if (!(*rules_.sink)(piece)) {
            return false;
        }
        handed_over_ += piece.size();
        return true;
    }
    body_.append(piece);
    return true;
}

bool Receiver::out_of_time() {
    if (error_deadline_ && Clock::now() >= *error_deadline_) {
        error_body_cut_ = true;
        return true;
    }
    return false;
}

Received Receiver::finish(const TransferEnd& end) {
    using Kind = TransferEnd::Kind;
    if (!status_) {
        // The library takes a connection closed inside the head for the end
        // of the transfer, or of a body shorter than announced.
        return end.kind == Kind::complete || end.kind == Kind::closed ? head_cut_error() : end.error;
    }
    Answer answer{*status_, std::move(headers_), {}, std::nullopt, handed_over_};
    // An error answer that runs out of time has been given all it gets.
    const bool cut = error_body_cut_ || (!success() && end.kind == Kind::timed_out);
    if (refusal_ == Refusal::announced) {
        answer.body_error = announced_too_large(announced_digits_, *rules_.max_body);
    } else if (refusal_ == Refusal::grown) {
        answer.body_error = grown_too_large(*rules_.max_body);
    } else if (end.kind != Kind::complete && !cut) {
        answer.body_error = end.error;
    }
    if (answer.body_error) {
        // Nothing of a body that was not read whole is given.
    } else if (success()) {
        if (rules_.sink == nullptr) {
            answer.body = std::move(body_);
        }
    } else {
        answer.body = cut ? error_body_text(body_, announced_) : error_body_text(body_, received_);
    }
    return answer;
}

}  // namespace ov::client
