// Where the program's level road ends while no Player class is hosted: the
// Stage is built and the level boots in it, then start-up finds that the
// entrance spawned no player and ends with exit code 3.
#pragma once

#include <string>

#include "tests/support/run_vornax.h"

inline constexpr const char* kLevelRoadEnd = "the entrance spawned no player\n";
// The Stage's actor line (standard output) once the seat built it.
inline constexpr const char* kStageBuilt = "[stage] Stage actor ";

inline bool ended_at_level_road_end(const VornaxRun& run) {
    return run.signal == 0 && run.exit_code == 3 && run.err.find(kLevelRoadEnd) != std::string::npos &&
           run.out.find(kStageBuilt) != std::string::npos;
}
