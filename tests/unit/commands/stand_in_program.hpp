#pragma once

// The stand-in program (stand_in/stand_in.hpp), which the Windows build puts
// beside the tests.
#include <gtest/gtest.h>

#include <string>
#include <support/harness.hpp>
#include <support/platform/self.hpp>

namespace update_test {

// The stand-in's bytes, to which a case appends what it is to do.
inline std::string stand_in_program() {
    const auto self = support::platform::current_executable();
    if (!self) {
        ADD_FAILURE() << self.error().message();
        return {};
    }
    return test_support::read_file(self->parent_path() / "ov_stand_in.exe");
}

}  // namespace update_test
