#pragma once

#include <string>
#include <string_view>
#include <support/platform/wipe.hpp>

namespace support::platform {

// Zero the whole buffer of `text`, its spare capacity included, and empty it.
template <class Char>
void wipe_text(std::basic_string<Char>& text) {
    secure_zero(text.data(), text.capacity() * sizeof(Char));
    text.clear();
}

// Append `piece` to `line`, growing it by hand so that no copy of the typed
// text is left behind in a buffer freed by a reallocation.
template <class Char>
void append_keeping_secret(std::basic_string<Char>& line, std::basic_string_view<Char> piece) {
    if (line.size() + piece.size() > line.capacity()) {
        std::basic_string<Char> bigger;
        bigger.reserve(2 * (line.size() + piece.size()));
        bigger.append(line);
        wipe_text(line);
        line = std::move(bigger);
    }
    line.append(piece);
}

}  // namespace support::platform
