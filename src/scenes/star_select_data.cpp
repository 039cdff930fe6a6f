// The star select's tables, by key from the game's data, and the game's words
// it reads and writes.
#include "hosting/p32.h"
#include "hosting/romdata/game_data.h"
#include "src/framework/scene_services.h"
#include "src/framework/soft_reset.h"
#include "src/pause/pause_services.h"
#include "src/player/player_services.h"
#include "src/scenes/star_select.h"

namespace {

using Sprite = P32<const void>;

// Looks up the star select's tables by key and gathers them into one StarSelData, next to small
// accessors for the level and character words. A key that the game's data lacks leaves its field
// null, so readers have to test a field before indexing it. One-word and two-word sprite entries
// are unwrapped to plain pointers here, while the longer sprite tables stay arrays of 32-bit words
// for the reader to index.
const void* single(const Sprite* word) { return word ? word->get() : nullptr; }

}  // namespace

u8 starsel_current_character() { return game_current_character_byte(); }

// A pending level of 0 or more wins over the current one: pending -1 with current 6 gives 6,
// pending 0 gives 0.
s8 starsel_level() {
    const LevelWords& w = game_level_words();
    return w.pending_level >= 0 ? w.pending_level : w.current_level;
}

void starsel_level_character_set(u8 character) {
    if (u8* entry = game_player_character_entry(GetLocalPlayerIndex())) *entry = character;
}

u8 starsel_control_mode() { return game_control_mode(); }

// `out` is written on either result, so after false it holds null pointers rather than old
// contents. True means that at least one table was found, not that all of them were.
bool starsel_scene_data(StarSelData* out) {
    StarSelData d{};
    // The rows lie back to back, five bytes each, so row 2 begins at byte 10.
    if (const u8* start = data_binding<const u8>("star_select.icon_start"))
        for (int r = 0; r < 3; ++r) d.iconStart[r] = start + 5 * r;
    if (const s8* step = data_binding<const s8>("star_select.icon_step"))
        for (int r = 0; r < 2; ++r) d.iconStep[r] = step + 5 * r;
    d.cursorCharacters = data_binding<const u8>("star_select.cursor_characters");
    d.fov = data_binding<const s32>("star_select.fov");
    d.camera = data_binding<const s32>("star_select.camera");
    d.divisors = data_binding<const u16>("star_select.divisors");
    d.subBackdrop = data_binding<const u16>("star_select.sub_backdrop");
    StarSelSprites& s = d.sprites;
    s.faces = data_binding<const Sprite>("star_select.sprites.faces");
    s.smallFaces = data_binding<const Sprite>("star_select.sprites.small_faces");
    s.digits = data_binding<const Sprite>("star_select.sprites.digits");
    s.numbers = data_binding<const Sprite>("star_select.sprites.numbers");
    if (const Sprite* frames = data_binding<const Sprite>("star_select.sprites.frames"))
        for (int i = 0; i < 2; ++i) s.frame[i] = frames[i].get();
    s.pointer = single(data_binding<const Sprite>("star_select.sprites.pointer"));
    if (const Sprite* arrows = data_binding<const Sprite>("star_select.sprites.arrows"))
        for (int i = 0; i < 2; ++i) s.arrow[i] = arrows[i].get();
    s.cross = single(data_binding<const Sprite>("star_select.sprites.cross"));
    s.coin = single(data_binding<const Sprite>("star_select.sprites.coin"));
    s.star = single(data_binding<const Sprite>("star_select.sprites.star"));
    s.pictures = data_binding<const Sprite>("star_select.sprites.pictures");
    // The count travels with the rows because the icon index comes from scene state and has to be
    // bounded before use.
    const DataTable<const Sprite> icons = data_table<const Sprite>("star_select.sprites.icons");
    s.iconSprites = icons.rows;
    s.iconSpriteCount = icons.count;
    *out = d;
    return d.iconStart[0] || d.iconStep[0] || d.cursorCharacters || d.fov || d.camera || d.divisors ||
           d.subBackdrop || s.faces || s.smallFaces || s.digits || s.numbers || s.frame[0] || s.pointer ||
           s.arrow[0] || s.cross || s.coin || s.star || s.pictures || s.iconSprites;
}
