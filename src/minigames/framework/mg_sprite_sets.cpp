// The language index, the framework's sprite sets and the touch prompt.
#include "src/minigames/framework/mg_sprite_sets.h"

#include <cstdint>
#include <cstring>

#include "hosting/romdata/game_data.h"
#include "src/minigames/framework/mg_base.h"
#include "src/minigames/framework/mg_draw_routes.h"
#include "src/system/console_services.h"

namespace {

constexpr s32 kLanguages = 5;
constexpr s32 kTouchPromptSprite = 10;                  // the eleventh of the set
constexpr s32 kPromptSpriteA = 17, kPromptSpriteB = 18;  // the eighteenth and nineteenth
// The count shows the sprite at 0 to 23 and hides it at 24 to 47. Four such cycles make 192 frames
// of blinking.
constexpr u16 kPromptPeriod = 48, kPromptShown = 24;
constexpr u8 kPromptBlinkCycles = 4;

const void* sprite_at(u32 address) { return address ? reinterpret_cast<const void*>(std::uintptr_t{address}) : nullptr; }

}  // namespace

s32 MgGetLanguageIndex() {
    const u8 code = GetLanguage();
    // The result is 0 to 4 for any code, which keeps it inside the five-language tables.
    if (code == 2 || code == 3 || code == 4) return code;
    return code == 5 ? 1 : 0;
}

const void* mg_framework_sprite(s32 n) {
    const u32* sets = data_binding<const u32>("mg.sprite_sets");
    // Only a negative n is refused here; the caller must keep n within the language's set.
    if (!sets || n < 0) return nullptr;
    const s32 language = MgGetLanguageIndex();
    if (language >= kLanguages) return nullptr;
    const u32 table = sets[language];
    if (!table) return nullptr;
    u32 address;
    // The set is an array of 32-bit console addresses, so entry 10 is read 40 bytes into it. A
    // zero entry comes back as null through sprite_at.
    std::memcpy(&address, reinterpret_cast<const void*>(std::uintptr_t{table + static_cast<u32>(n) * 4}), 4);
    return sprite_at(address);
}

const void* mg_record_row_sprite(MgRecordRowSprite which) {
    const u32* sprites = data_binding<const u32>("mg.record_row_sprites");
    return sprites ? sprite_at(sprites[which]) : nullptr;
}

void MgDrawTouchPrompt(dScMgBase_c* scene) {
    if (!scene->promptOn) return;
    bool shown = true;
    // Once promptCycles reaches 4 the counters stop and shown stays true, so the prompt then
    // stands steadily until promptOn is cleared.
    if (scene->promptCycles < kPromptBlinkCycles) {
        if (++scene->promptFrames >= kPromptPeriod) {
            scene->promptFrames = 0;
            ++scene->promptCycles;
        }
        shown = scene->promptFrames < kPromptShown;
    }
    if (!shown) return;
    if (const void* sprite = mg_framework_sprite(kTouchPromptSprite)) MgDrawMainSprite(sprite, 192, 176);
}

void MgDrawTouchPrompt(dScMgBase_c* scene, s32 x, s32 y) {
    // The first 20 frames of the cycle take one sprite and the rest take the other, so this prompt
    // alternates and is not hidden between them.
    const void* sprite = mg_framework_sprite(scene->cycle40 < 20 ? kPromptSpriteA : kPromptSpriteB);
    if (sprite) MgDrawSprite(sprite, x, y, -1, -1);
}
