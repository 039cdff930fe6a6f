// The native staff roll's start: the cartridge's credits script queued as the
// pending script (the word the script runner takes its next script from),
// with the seven-byte entry of the game's data that names it written first:
// the bytes 6, 0 and 1, then the script's 32-bit address, unaligned. Game
// data without a credits script queues nothing and answers null.
#include <cstring>

#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "src/cutscene/tarko_script.h"
#include "src/game_services.h"

void* staff_roll_queue() {
    const u8* script = data_binding<const u8>("cutscene.script.credits");
    if (!script) return nullptr;
    const u32 address = p32_narrow(script);
    if (u8* entry = data_binding<u8>("cutscene.staff_roll_entry")) {
        entry[0] = 6;
        entry[1] = 0;
        entry[2] = 1;
        std::memcpy(entry + 3, &address, sizeof address);
    }
    cutscene_pending_word() = address;
    return const_cast<u8*>(script);
}
