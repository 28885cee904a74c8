// The step runner of scripts/test.sh (scripts/steps.sh), run by bash with
// stand-in steps: every step runs whatever the others did, a failing command
// ends its own step only, a step that needs a failed one is skipped, a step
// run in the background shows its output when it is waited for, and one
// summary at the end names what did not pass.

#include <gtest/gtest.h>

#include <string>
#include <support/harness.hpp>
#include <support/skip.hpp>
#include <vector>

namespace {

struct Case {
    std::string name;
    std::string steps;  // bash lines run after sourcing the runner, under `set -euo pipefail`
    int status;
    std::string out;
    std::string err;
};

TEST(StepsScript, RunsEveryStepAndSummarisesThem) {
    OV_LINUX_RUN_ONLY("ov takes no part, so the Windows run would only repeat the Linux one");
    const std::vector<Case> cases = {
        {"failures and skips",
         "half() { echo half-start; false; echo half-after-failure; }\n"
         "leave() { exit 4; }\n"
         "step first echo first-out\n"
         "step half half\n"
         "step leave leave\n"
         "step --needs half tests echo never\n"
         "step --needs tests 'tests again' echo never\n"
         "step --needs first last echo last-out\n"
         "steps_summary\n"
         "echo after-the-summary\n",
         1, "first-out\nhalf-start\nlast-out\n",
         "==> first\n"
         "==> half\n"
         "==> half: failed with exit status 1\n"
         "==> leave\n"
         "==> leave: failed with exit status 4\n"
         "==> tests: skipped, as half did not pass\n"
         "==> tests again: skipped, as tests did not pass\n"
         "==> last\n"
         "==> summary\n"
         "    first: ok\n"
         "    half: failed (exit status 1)\n"
         "    leave: failed (exit status 4)\n"
         "    tests: skipped (half did not pass)\n"
         "    tests again: skipped (tests did not pass)\n"
         "    last: ok\n"
         "4 of 6 step(s) did not pass: half; leave; tests; tests again\n"},
        {"every step passes",
         "step build echo built\n"
         "step --needs build suite bash -c 'echo tested'\n"
         "steps_summary\n"
         "echo after-the-summary\n"
         "false\n"
         "echo after-a-failure-outside-any-step\n",
         1, "built\ntested\nafter-the-summary\n",
         "==> build\n"
         "==> suite\n"
         "==> summary\n"
         "    build: ok\n"
         "    suite: ok\n"
         "all 2 step(s) passed\n"},
        {"steps in the background",
         "quiet() { echo quiet-out; echo quiet-err >&2; }\n"
         "broken() { echo broken-err >&2; exit 3; echo never; }\n"
         "step_start quiet quiet\n"
         "step_start broken broken\n"
         "step first echo first-out\n"
         "step_finish quiet\n"
         "step_finish broken\n"
         "step --needs quiet --needs first uses echo uses-out\n"
         "step --needs broken later echo never\n"
         "steps_summary\n",
         1, "first-out\nquiet-out\nuses-out\n",
         "==> quiet: started in the background\n"
         "==> broken: started in the background\n"
         "==> first\n"
         "==> quiet\n"
         "quiet-err\n"
         "==> broken\n"
         "broken-err\n"
         "==> broken: failed with exit status 3\n"
         "==> uses\n"
         "==> later: skipped, as broken did not pass\n"
         "==> summary\n"
         "    first: ok\n"
         "    quiet: ok\n"
         "    broken: failed (exit status 3)\n"
         "    uses: ok\n"
         "    later: skipped (broken did not pass)\n"
         "2 of 5 step(s) did not pass: broken; later\n"},
        {"finishing a step never started",
         "step_finish nothing\n"
         "echo not-reached\n",
         1, "", "step_finish: no step \"nothing\" was started\n"},
    };
    const std::string runner = (test_support::source_dir() / "scripts" / "steps.sh").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = test_support::run_process(
            "/bin/bash", {"-c", "set -euo pipefail\nsource '" + runner + "'\n" + c.steps});
        EXPECT_EQ(run.exit_code, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

}  // namespace
