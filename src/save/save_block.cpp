// The game's save block (console 0x0209CAA0, 0x32C bytes) in the console image,
// so that a savestate carries it: the current save file's 68-byte record, the
// 740-byte shared record at +0x44 and the current save file number at +0x328.
// The game clears it at start-up (the boot rung) and fills it from the backup
// memory.
#include "hosting/image_band.h"
#include "qvo/backup/backup_services.h"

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
