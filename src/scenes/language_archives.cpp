// The shared archive and the player's language archive.
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/load_file.h"
#include "src/scenes/scene_archives.h"
#include "src/stage/stage_services.h"
#include "src/twod/twod_game_services.h"

void LoadLanguageArchives() {
    if (!LoadArchive(&fs_archive_slots[6])) return;
    LoadArchive(&fs_archive_slots[language_archive_slot(GetLanguage())]);
}
