#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace support::args {

// Jaro similarity of two texts, from 0 (nothing alike) to 1 (equal).
double similarity(std::string_view a, std::string_view b);

// The candidate most similar to `word`, when it is similar enough to be a
// likely typing mistake.
std::optional<std::string> closest(std::string_view word, const std::vector<std::string>& candidates);

}  // namespace support::args
