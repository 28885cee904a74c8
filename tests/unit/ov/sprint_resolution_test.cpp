#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ov/sprint_resolution.hpp>

namespace {

using ov::models::Sprint;
using ov::sprint_resolution::determine_current_sprint;

constexpr std::int64_t k_now = 1'700'000'000'000;
constexpr std::int64_t k_max = std::numeric_limits<std::int64_t>::max();

Sprint sprint(std::string name, std::int64_t start = 0, std::int64_t finish = 0, bool is_current = false) {
    Sprint result;
    result.id = "id-" + name;
    result.name = std::move(name);
    result.isCurrent = is_current;
    result.start = start;
    result.finish = finish;
    return result;
}

TEST(TrailingNumber, ReadsTheFinalAsciiDigits) {
    const struct {
        std::string_view name;
        std::int64_t expected;
    } cases[] = {
        {"Sprint 12", 12},
        {"Sprint 12a", -1},
        {"Release 1.05", 5},
        {"S-0", 0},
        {"Sprint 12 ", -1},
        {"Sprint 99999999999999999999", -1},
        {"", -1},
        {"42", 42},
        {"Sprint 007", 7},
        {"Sprint -3", 3},
        {"Max 9223372036854775807", k_max},
        {"Over 9223372036854775808", -1},
        {"Zeros 0000000000000000000000000000001", 1},
        {"Arabic-Indic \u0663", -1},
        {"Fullwidth \uFF13", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ov::sprint_resolution::trailing_number(c.name), c.expected);
    }
}

TEST(CurrentSprint, EmptyListHasNone) {
    EXPECT_EQ(determine_current_sprint({}, k_now), nullptr);
    EXPECT_EQ(ov::sprint_resolution::determine_current_sprint_now({}), nullptr);
}

// Each case names the index of the sprint the rules must pick.
struct PickCase {
    std::string_view name;
    std::vector<Sprint> sprints;
    std::int64_t now;
    std::size_t expected;
};

TEST(CurrentSprint, TriesMarkedThenDatesThenNames) {
    const PickCase cases[] = {
        {"first of two marked current wins over dates",
         {sprint("A", k_now - 10, k_now + 10), sprint("B", 0, 0, true), sprint("C", 0, 0, true)},
         k_now,
         1},
        {"marked current beats a running one",
         {sprint("Sprint 9", k_now - 10, k_now + 10), sprint("Sprint 1", 0, 0, true)},
         k_now,
         1},
        {"dates hold now", {sprint("Sprint 9"), sprint("Sprint 2", k_now - 10, k_now + 10)}, k_now, 1},
        {"start equals now", {sprint("Sprint 9"), sprint("Sprint 2", k_now, k_now + 10)}, k_now, 1},
        {"finish equals now", {sprint("Sprint 9"), sprint("Sprint 2", k_now - 10, k_now)}, k_now, 1},
        {"first running in list order",
         {sprint("Sprint 1", k_now - 5, k_now + 5), sprint("Sprint 2", k_now - 10, k_now + 10)},
         k_now,
         0},
        {"zero start never runs",
         {sprint("Sprint 2", 0, k_max), sprint("Sprint 1", k_now - 10, k_now + 10)},
         k_now,
         1},
        {"zero finish never runs", {sprint("Sprint 2", 1, 0), sprint("Sprint 1")}, k_now, 0},
        {"finished before now", {sprint("Sprint 1", 1, k_now - 1), sprint("Sprint 2")}, k_now, 1},
        {"not started yet", {sprint("Sprint 1", k_now + 1, k_max), sprint("Sprint 2")}, k_now, 1},
        {"numbers compare as integers",
         {sprint("Backlog"), sprint("Sprint 9"), sprint("Sprint 10")},
         k_now,
         2},
        {"later finish breaks a number tie", {sprint("Alpha", 0, 5), sprint("Beta", 0, 7)}, k_now, 1},
        {"full tie keeps list order",
         {sprint("X 3", 0, 7), sprint("Y 3", 0, 7), sprint("Z 1", 0, 9)},
         k_now,
         0},
        {"unnumbered after numbered", {sprint("Backlog", 0, k_max), sprint("Sprint 0", 0, 1)}, k_now, 1},
        {"clock before the epoch leaves it to names",
         {sprint("Sprint 1", 1, k_max), sprint("Sprint 2")},
         ov::sprint_resolution::millis_since_epoch(std::chrono::system_clock::time_point{} -
                                                   std::chrono::hours{1}),
         1},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Sprint* chosen = determine_current_sprint(c.sprints, c.now);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen, &c.sprints[c.expected]) << "chose " << chosen->name;
    }
}

TEST(CurrentSprint, ReadsTheSystemClock) {
    // Open-ended dates hold any present time, so the clock decides over names.
    const std::vector<Sprint> sprints = {sprint("Sprint 9"), sprint("Sprint 1", 1, k_max)};
    EXPECT_EQ(ov::sprint_resolution::determine_current_sprint_now(sprints), &sprints[1]);
}

TEST(MillisSinceEpoch, TruncatesAndClampsAtZero) {
    using namespace std::chrono;
    const system_clock::time_point epoch{};
    const struct {
        std::string_view name;
        system_clock::time_point now;
        std::int64_t expected;
    } cases[] = {
        {"epoch", epoch, 0},
        {"before the epoch", epoch - seconds{1}, 0},
        {"just before the epoch", epoch - duration_cast<system_clock::duration>(nanoseconds{1}), 0},
        {"sub-millisecond dropped", epoch + duration_cast<system_clock::duration>(microseconds{1999}), 1},
        {"seconds and millis", epoch + seconds{1'700'000'000} + milliseconds{123}, 1'700'000'000'123},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ov::sprint_resolution::millis_since_epoch(c.now), c.expected);
    }
}

}  // namespace
