// Where the program's level road ends while no Stage class is hosted: start-up
// finds no Stage to boot the level in, says so and ends with code 2 (no abort,
// and no crash or exit report for a refusal it told).
#pragma once

#include <string>

#include "tests/support/run_vornax.h"

inline constexpr const char* kLevelRoadWithoutStage =
    " cannot be booted: the Stage is not built yet in this program, and the level boot runs inside it -- not booting\n";

inline bool ended_at_level_boot_without_stage(const VornaxRun& run) {
    return run.signal == 0 && run.exit_code == 2 && run.err.find(kLevelRoadWithoutStage) != std::string::npos;
}
