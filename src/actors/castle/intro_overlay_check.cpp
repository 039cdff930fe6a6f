// The intro overlay's data check, run by the level boot the first time the
// opening may play: the overlay's shared file record must be the one the
// overlay's static initialiser makes from the game's construction word. A
// record still empty (the initialisers have not run) is made here; a record
// holding another file stops the program, since every load through it would
// read the wrong file.
#include "src/actors/castle/intro_overlay_check.h"

#include <cstdio>

#include "hal/cartridge/load_file.h"
#include "hosting/romdata/game_data.h"
#include "platform/fatal.h"

bool intro_overlay_check(u32* before, u32* after) {
    *before = *after = 0;
    const GameDataObject* record = game_data_object("data_ov085_02130744");
    // Game data without the intro overlay's record has nothing to check.
    if (!record || record->size < sizeof(SharedFilePtr)) return false;
    SharedFilePtr* file = reinterpret_cast<SharedFilePtr*>(record->home);
    *before = *after = file->file_id;
    const u32* word = data_binding<const u32>("intro.file_word");
    if (!word) {
        std::fputs("  [intro] the game data gives no construction word for data_ov085_02130744: not checked\n", stderr);
        return false;
    }
    if (file->file_id == 0) {
        SharedFilePtr::Construct(file, *word);
        *after = file->file_id;
        return *after != 0;
    }
    const u32 want = handle_to_file_id(*word);
    if (file->file_id != want)
        fatal("FATAL: data_ov085_02130744 holds file %u, the ROM's own construction word %08x gives %u -- WRONG BYTES\n",
              file->file_id, *word, want);
    return false;
}
