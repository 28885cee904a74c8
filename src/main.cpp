#include <build/version.hpp>
#include <cstdio>

int main() {
    std::printf("ov %s\n", build::k_version_text);
    return 0;
}
