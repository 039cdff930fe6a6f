// The level path's view of the game's save block: the current file's record
// at the block's start and the current save file number near its end.
//
//   byte 8      the low byte of the record's event word (word 2); its bit 7
//               says that the opening of this entry was seen, which is the
//               bit the level objects' opening check and the text boxes read
//   byte 65     the current character
//   byte 0x328  the current save file number
//   words 0..4  the words the event seed ORs into
//   bytes 20..  the thirty star bytes, one per course
//   word 2      the flag word whose bit 9 says that the castle was entered
//               before; the event word again, as the opening bit is
//
// Every pointer is into the block itself, so what the level boot writes is
// what the game's own code reads back.
//
// The layout check of the shared bring-up measures where the game's code finds
// the four parts of the block (the current file's words at +20 and +50, the
// shared record at +68 and its word at +84) from the block's start.
#include "hal/level/level_services.h"
#include "qvo/backup/backup_services.h"

namespace {

constexpr u32 kEventWordByte = 8, kStarBytes = 20, kCharacterByte = 65, kFileNumberByte = 0x328;

}  // namespace

SaveRecordView save_record_view() {
    u32* words = data_0209caa0();
    u8* bytes = reinterpret_cast<u8*>(words);
    return {bytes + kEventWordByte, bytes + kCharacterByte, bytes + kFileNumberByte,
            words,                  bytes + kStarBytes,     words + kEventWordByte / 4};
}

void save_record_part_offsets(int offsets[4]) {
    const u8* start = reinterpret_cast<const u8*>(data_0209caa0());
    const u8* parts[4] = {data_0209cab4(), data_0209cad2(), data_0209cae4(), data_0209caf4()};
    for (int i = 0; i < 4; ++i) offsets[i] = static_cast<int>(parts[i] - start);
}
