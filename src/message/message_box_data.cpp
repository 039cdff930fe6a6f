// What the message box step reads of the game's data: the width field of the
// current layout, which lies in the loaded message bank, and the box's sprite
// definitions under their keys.
#include <cstdint>

#include "hosting/message/message_services.h"
#include "src/message/text_services.h"
#include "src/twod/sprite_definitions.h"

namespace {
// A layout is a message entry: text offset (32-bit), then its width in pixels.
constexpr u32 kLayoutWidth = 4;
}  // namespace

u16 text_layout_width(const void* layout) {
    const MessageBank bank = message_bank();
    const auto at = reinterpret_cast<std::uintptr_t>(layout);
    const auto begin = reinterpret_cast<std::uintptr_t>(bank.data);
    if (!layout || !bank.data || at < begin || at - begin > bank.size || bank.size - (at - begin) < kLayoutWidth + 2)
        return 0;
    const u8* p = static_cast<const u8*>(layout) + kLayoutWidth;
    return static_cast<u16>(p[0] | p[1] << 8);
}

const void* message_cursor_sprite(u32 frame) {
    return sprite_definition(frame & 1 ? data_table<const SpriteEntry>("message.sprites.cursor_1")
                                       : data_table<const SpriteEntry>("message.sprites.cursor_0"));
}

const void* message_arrow_sprite(bool alternative_kind) {
    return sprite_definition(alternative_kind ? data_table<const SpriteEntry>("message.sprites.arrow_1")
                                              : data_table<const SpriteEntry>("message.sprites.arrow_0"));
}
