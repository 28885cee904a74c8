#pragma once

// A comment on _WIN32 tests nothing; the lines below do.
#if defined(_WIN32)
#elif defined(__APPLE__) || defined(__linux__)
#endif
