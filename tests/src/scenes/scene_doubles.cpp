#include "tests/src/scenes/scene_doubles.h"

#include <cstring>

#include "src/framework/soft_reset.h"
#include "src/hud/hud_services.h"
#include "src/message/text_services.h"
#include "src/save/save_data_services.h"
#include "src/sound/sound_entries.h"
#include "tests/support/game_data_fixture.h"
#include "test_wraps.h"

namespace scene_doubles {
u8* const touch = PadState_InputRecords();
void advance_keys_set(u16 keys) {
    for (u32 player = 0; player < PadState_RecordCount(); ++player)
        std::memcpy(PadState_Block() + 4 * player + 2, &keys, 2);  // a player's entry is 4 bytes
}
std::vector<u32> sounds;
s8 courses[52];
void bind_courses() {
    static TestGameData data;
    data.bind("level.courses", courses);
}
}  // namespace scene_doubles

namespace sd = scene_doubles;

// The interface sounds, noted on their way to the game's own (the linker
// routes them here first).
extern "C" {
void REAL_interface_sound(u32 id);
void WRAP_interface_sound(u32 id) {
    sd::sounds.push_back(id);
    REAL_interface_sound(id);
}
}
