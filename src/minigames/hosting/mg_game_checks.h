// The minigame table checks in the mount's fixed order: the framework's
// (its tables and pairs, then its overlay-4 table and pair globals), then each
// game's as its Part lists them. Each check is latched by its owner.
#pragma once

#include "hosting/types.h"

// Every check, in order; a check that finds a difference ends the process.
void mg_run_table_checks();
