// The cartridge's cell table as the state hosting's check reads it, held to
// the cartridge's figures.
#include "hosting/states/player_state_cells.h"
#include "src/player/player.h"

static_assert(kPlayerStateObjects == 78, "the state sync's numbering has 78 states");
// Compares two separately named counts, so a change to only one of them stops the build.
static_assert(kPlayerStateCells == kPlayerStateRomFilledCells, "the cartridge fills 185 state cells");
static_assert(kPlayerStateFunctions == 175, "the cells name 175 distinct functions");
static_assert(kPlayerSubSteps == 27, "7 entry sub-steps, 17 pick-up starts, 3 airborne bodies");
// The total of 27 alone would miss an entry moved from one group to another.
static_assert(kPlayerSubStepCount_entry == 7 && kPlayerSubStepCount_special == 17 && kPlayerSubStepCount_airborne == 3);
// Enum values are the row numbers of the state table; a state inserted midway would shift those
// after it.
static_assert(ST_LEDGE_HANG == 0 && ST_WALK == 14 && ST_WAIT == 15 && ST_SPECIAL == 24 && ST_ENTRANCE == 51 &&
              ST_INERT == 69 && ST_POLE_JUMP == 77);

std::span<const u32[3]> player_state_rom_cells() { return kPlayerStateRomCells; }
