// The save-data queries' tables and words: the course and level part of each
// level and the star camera word of each course, from the game data under
// their keys; the star-slot table, the versus star counts, the last collected
// star in the console image, so that a savestate carries them (the per-player
// records lie in the camera's record run).
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "qvo/backup/backup_services.h"
#include "src/save/save_data.h"
#include "src/save/save_data_services.h"

namespace {

struct SaveDataWords {
    StarSlot slots[kStarSlotCount];
    u8 vsStarCounts[kVsPlayers];
    s32 lastCollectedStar;  // -1: none yet
};

}  // namespace

VX_IMAGE_BAND_OBJECT(SaveDataWords, vx_save_data_words, 704);
VX_IMAGE_BAND_START(save_data_words_start) { vx_save_data_words.lastCollectedStar = -1; }

GameByteTable game_level_course_table() {
    const DataTable<const u8> t = data_table<const u8>("level.courses");
    return {t.rows, t.count};
}

GameByteTable game_level_part_table() {
    const DataTable<const u8> t = data_table<const u8>("level.parts");
    return {t.rows, t.count};
}

u32 game_star_camera_word() {
    const DataTable<const u32> words = data_table<const u32>("level.star_camera_words");
    const int course = GetCourseOfLevel(game_current_level());
    return course >= 0 && static_cast<u32>(course) < words.count ? words[static_cast<u32>(course)] : 0;
}

StarSlot* game_star_slots() { return vx_save_data_words.slots; }
u8* game_vs_star_counts() { return vx_save_data_words.vsStarCounts; }
s32* game_last_collected_star() { return &vx_save_data_words.lastCollectedStar; }

// The game's save block (console 0x0209CAA0, 0x32C bytes) in the console image,
// so that a savestate carries it: the current save file's 68-byte record, the
// 740-byte shared record at +0x44 and the current save file number at +0x328.
// The game clears it at start-up (the boot rung) and fills it from the backup
// memory.
namespace {
struct SaveBlock {
    u32 words[0x32C / 4];
};
}  // namespace

VX_IMAGE_BAND_OBJECT(SaveBlock, vx_save_block, 0x330);

u32* data_0209caa0() { return vx_save_block.words; }
// The fields the game's code reaches by their own cartridge symbols.
u8* data_0209cab4() { return reinterpret_cast<u8*>(vx_save_block.words) + 0x14; }
u8* data_0209cad2() { return reinterpret_cast<u8*>(vx_save_block.words) + 0x32; }
u8* data_0209cae4() { return reinterpret_cast<u8*>(vx_save_block.words) + 0x44; }
u8* data_0209caf4() { return reinterpret_cast<u8*>(vx_save_block.words) + 0x54; }
