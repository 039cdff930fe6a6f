// Where the program's level road ends while no Stage class is hosted: the
// level boot finds no Stage, prints its fatal line and aborts.
#pragma once

#include <csignal>
#include <string>

#include "tests/support/run_vornax.h"

inline constexpr const char* kLevelBootBeforeStage = "FATAL: the level boot ran before the Stage\n";

inline bool ended_at_level_boot_without_stage(const VornaxRun& run) {
    return run.signal == SIGABRT && run.err.find(kLevelBootBeforeStage) != std::string::npos;
}
