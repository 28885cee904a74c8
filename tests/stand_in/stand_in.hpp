#pragma once

#include <optional>
#include <string>
#include <string_view>

// A stand-in for a published build in the tests of `ov update` on Windows,
// where a shell script cannot play that part. The stand-in is a small
// Windows program; what it does is appended to its own file as a trailer
// (Windows ignores bytes after a program's image), so every case publishes
// different bytes, as different builds would be.
namespace stand_in {

// What the stand-in does once it has written `out` and `err`.
enum class Then {
    exit,    // end with the exit code
    hang,    // never end
    repeat,  // write `out` again and again, for ever
    // start a copy of itself that never ends, then end with the exit code;
    // the copy holds the same standard output, or none
    leave_child_holding_output,
    leave_child_on_its_own,
};

// The argument that makes the stand-in the copy that never ends.
inline constexpr std::string_view k_hang_argument{"--stand-in-hang"};

struct Behaviour {
    std::string out{};  // written to standard output as it is
    std::string err{};  // written to standard error as it is
    int exit_code = 0;
    std::string expected_args{};  // the arguments, joined by spaces, it must be given
    Then then = Then::exit;
};

inline constexpr std::string_view k_marker{"\0ov-stand-in\0", 13};

// The stand-in's bytes `program` made to behave as `behaviour`.
inline std::string with_behaviour(std::string program, const Behaviour& behaviour) {
    program += k_marker;
    program += behaviour.out;
    program += '\0';
    program += behaviour.err;
    program += '\0';
    program += std::to_string(behaviour.exit_code);
    program += '\0';
    program += std::to_string(static_cast<int>(behaviour.then));
    program += '\0';
    program += behaviour.expected_args;
    return program;
}

// The behaviour appended last to the file `bytes`, if any.
inline std::optional<Behaviour> behaviour_of(std::string_view bytes) {
    const std::size_t at = bytes.rfind(k_marker);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = bytes.substr(at + k_marker.size());
    std::string fields[5];
    for (int i = 0; i < 4; ++i) {
        const std::size_t end = rest.find('\0');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        fields[i] = std::string(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    fields[4] = std::string(rest);
    Behaviour behaviour{fields[0], fields[1], 0, fields[4]};
    try {
        behaviour.exit_code = std::stoi(fields[2]);
        const int then = std::stoi(fields[3]);
        if (then < 0 || then > static_cast<int>(Then::leave_child_on_its_own)) {
            return std::nullopt;
        }
        behaviour.then = static_cast<Then>(then);
    } catch (...) {
        return std::nullopt;
    }
    return behaviour;
}

}  // namespace stand_in
