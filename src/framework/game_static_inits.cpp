// The static initialisers of the main program's game units, by index, as the
// static-initialiser stage runs them (hosting/static_init.h): the first
// twenty-two, then the common actors' two, then the last four. Most of what
// the game's units construct at start-up is made elsewhere in this program:
// the cartridge's own initialisers by the constructor walk, the host's static
// file handles and fader wipes before main, the collision mesh table's copy
// by the stage's seat writers, the modules' file references and state rows by
// their once blocks. A unit with nothing left to make has an empty row.
#include "hosting/static_init.h"
#include "src/files/shared_file.h"

namespace {

// The main unit of the game's shared files: the two shared block models.
void shared_files_unit() { (void)shared_block_model_handle(0); }
// The unit of the grey levels: its table, and toon shading selected.
void grey_levels_unit() { grey_level_table_fill(grey_level_table()); }

using StaticInit = void (*)();
constexpr StaticInit kUnits[kGameStaticInitCount] = {shared_files_unit, grey_levels_unit};

}  // namespace

void game_static_init(int index) {
    if (index < 0 || index >= kGameStaticInitCount) return;
    if (StaticInit unit = kUnits[index]) unit();
}
