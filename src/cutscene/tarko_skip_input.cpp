// The skip input of the cutscene scripts' skip record: the local player's
// buttons pressed this frame, or a new touch. A unit of its own, so that the
// runner's tests can stand in for it.

#include "src/cutscene/cutscene_services.h"
#include "src/framework/soft_reset.h"
#include "src/game_services.h"

namespace {

// The pad-state block holds a 4-byte entry per player: the held word, then
// the word of the buttons pressed this frame.
constexpr u32 kPadEntryBytes = kPadStateBytes / 4;

}  // namespace

bool tarko_skip_input() {
    const int local = GetLocalPlayerIndex();
    if (local < 0 || static_cast<u32>(local) >= 4) return false;
    if (const u8* pad = PadState_Block()) {
        const u8* entry = pad + kPadEntryBytes * static_cast<u32>(local);
        if ((entry[2] | (entry[3] << 8)) != 0) return true;
    }
    // An input record's first two bytes are its touch bytes (touch down, and
    // touch changed this frame); both are set on a new touch.
    const u8* records = PadState_InputRecords();
    if (records && static_cast<u32>(local) < PadState_RecordCount()) {
        const u8* record = records + kInputRecordBytes * static_cast<u32>(local);
        if (record[0] != 0 && record[1] != 0) return true;
    }
    return false;
}
