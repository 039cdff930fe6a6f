// Where the program's level road ends: the Stage is built, the level boots in
// it, the entrance's Player is recorded as the start-up's player (its line on
// standard output), and the run ends on its frame budget with exit code 0.
#pragma once

#include <string>

#include "tests/support/run_vornax.h"

// Start-up's line of the entrance's Player (standard output).
inline constexpr const char* kPlayerAtEntrance = "player at (";
// The Stage's actor line (standard output) once the seat built it.
inline constexpr const char* kStageBuilt = "[stage] Stage actor ";

// The frame loop's account of the actor frames a level run made (standard
// error, at exit): "[k1loop] actor frame: func_02044120 N call(s)".
inline std::string level_frames_line(long frames) {
    return "[k1loop] actor frame: func_02044120 " + std::to_string(frames) + " call(s)";
}

inline bool ended_at_level_road_end(const VornaxRun& run) {
    return run.signal == 0 && !run.timed_out && run.exit_code == 0 &&
           run.out.find(kPlayerAtEntrance) != std::string::npos && run.out.find(kStageBuilt) != std::string::npos;
}
