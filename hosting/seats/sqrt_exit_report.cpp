// The square-root unit self-test's report at exit. (A unit of its own: the
// self-test that registers it does not take the scene seats in with it.)

#include <cstdio>

#include "hosting/seats/hosted_scene_seats.h"

void sqrt_selftest_exit_report(unsigned long at_exit, unsigned long baseline) {
    std::fprintf(stderr,
                 "[sqrt-selftest] run_sqrt entries at exit: %lu (selftest baseline %lu, game frames contributed %lu)\n",
                 at_exit, baseline, at_exit - baseline);
    std::fflush(stderr);
}
