#include <ov/sprint_resolution.hpp>

#include <algorithm>
#include <charconv>
#include <utility>

namespace ov::sprint_resolution {

std::int64_t trailing_number(std::string_view name) {
    std::size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') {
        --start;
    }
    if (start == name.size()) {
        return -1;
    }
    std::int64_t number = 0;
    const char* const last = name.data() + name.size();
    const auto [end, error] = std::from_chars(name.data() + start, last, number);
    if (error != std::errc{} || end != last) {
        return -1;
    }
    return number;
}

std::int64_t millis_since_epoch(std::chrono::system_clock::time_point now) {
    const auto since_epoch = now.time_since_epoch();
    if (since_epoch.count() < 0) {
        return 0;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
}

const ov::models::Sprint* determine_current_sprint(std::span<const ov::models::Sprint> sprints,
                                                   std::int64_t now_millis) {
    if (sprints.empty()) {
        return nullptr;
    }
    const auto marked =
        std::ranges::find_if(sprints, [](const ov::models::Sprint& sprint) { return sprint.isCurrent; });
    if (marked != sprints.end()) {
        return &*marked;
    }
    const auto running = std::ranges::find_if(sprints, [now_millis](const ov::models::Sprint& sprint) {
        return sprint.start > 0 && sprint.finish > 0 && sprint.start <= now_millis &&
               now_millis <= sprint.finish;
    });
    if (running != sprints.end()) {
        return &*running;
    }
    // max_element keeps the first of equal maxima, which is what a stable
    // descending sort would put first.
    const auto latest = std::ranges::max_element(sprints, {}, [](const ov::models::Sprint& sprint) {
        return std::pair{trailing_number(sprint.name), sprint.finish};
    });
    return &*latest;
}

const ov::models::Sprint* determine_current_sprint_now(std::span<const ov::models::Sprint> sprints) {
    return determine_current_sprint(sprints, millis_since_epoch(std::chrono::system_clock::now()));
}

}  // namespace ov::sprint_resolution
