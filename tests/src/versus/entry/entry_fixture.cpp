/*
 * Simulates a lobby of up to four versus consoles inside one process. The game has a single local
 * player index and a single published flag area, so each console's turn copies its player record
 * in, runs the scene and copies the result back out. A case binds its tables, resets the world,
 * constructs scene records and then steps them with enter and frame, feeding input between steps.
 * Tables, records and input live in static or game storage and stay until they are replaced or
 * cleared.
 */
#include "tests/src/versus/entry/entry_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "hal/online/fanout.h"
#include "hal/online/mp_frame_step.h"
#include "qvo/io/io.h"
#include "src/fader/fader.h"
#include "src/game_services.h"
#include "src/message/text_services.h"
#include "src/level/level_objects_services.h"
#include "src/player/player_services.h"
#include "src/save/save_data_services.h"
#include "tests/support/text_data.h"
#include "tests/support/game_data_fixture.h"

namespace vs_test {

namespace {
// The printer tables hold raw pointers into this vector, so it has to live as long as they are
// bound.
std::vector<u8> g_printer_bank;
TestGameData g_printer_data;
// The plain values of the data in use, where their keys bind them.
VsEntrySceneData g_values;
TestGameData g_scene_data;
// A null or empty table leaves its key unbound instead of binding zero bytes. The count is in rows
// and becomes bytes here.
template <class T> void bind_rows(DataKeyFor<void> key, const T* rows, u32 count) {
    if (rows && count) g_scene_data.bind(key, rows, count * sizeof(T));
}
}  // namespace

void use_scene_data(const VsEntrySceneData& d) {
    // Single values are bound by address, so they are copied first and the caller's struct may go
    // away. A table the struct holds by pointer still belongs to the caller and must outlive the
    // binding.
    g_values = d;
    // Without this, a table that is null this time would keep the rows of the previous case.
    g_scene_data.clear();
    const VsEntrySceneData& v = g_values;
    g_scene_data.bind("versus.entry.stage_levels", v.stageLevels)
        .bind("versus.entry.arrows", v.arrows)
        .bind("versus.entry.title_sprite", &v.titleSprite, 4)
        .bind("versus.entry.stage_select_sprite", &v.stageSelectSprite, 4)
        .bind("versus.entry.pointer", &v.pointer, 4)
        .bind("versus.entry.star_sprite", &v.starSprite, 4)
        .bind("versus.entry.points_sprite", &v.pointsSprite, 4)
        .bind("versus.entry.winner_panels", &v.winnerPanels, 4)
        .bind("versus.entry.loser_panels", v.loserPanels)
        .bind("versus.entry.display_offset", &v.displayOffset, 2);
    // Fixed counts are not checked against the data: a non-null stagePictures must really have 8
    // rows.
    bind_rows("versus.entry.stage_pictures", v.stagePictures, 8);
    bind_rows("versus.entry.stage_cursors", v.stageCursors, 4);
    bind_rows("versus.entry.mode_previews", v.modePreviews, 3);
    bind_rows("versus.entry.option_sprites", v.optionSprites, 3);
    bind_rows("versus.entry.title_parts", v.titleParts, v.titlePartCount);
    bind_rows("versus.entry.winner_parts", v.winnerParts, v.winnerPartCount);
    bind_rows("versus.entry.loser_parts", v.loserParts, v.loserPartCount);
    bind_rows("versus.entry.digits", v.digits, 10);
    bind_rows("versus.entry.win_digits", v.winDigits, 10);
    bind_rows("versus.entry.link_icons", v.linkIcons, v.linkIconCount);
    bind_rows("versus.entry.row_x", v.rowX, 5);
    bind_rows("versus.entry.back_x", v.backX, 5);
    bind_rows("versus.entry.option_messages", v.optionMessages, 3);
    bind_rows("versus.entry.join_rows", v.joinRows, 3);
    bind_rows("versus.entry.winner_name_line", v.winnerNameLine, 2);
}

void drop_scene_data() { g_scene_data.clear(); }

void use_printer_bank(std::vector<u8> bank) {
    static u8 widths[256];
    static u32 masks[16];
    // A zero first width marks the first call, as the fill sets it to 8. Each mask repeats its
    // colour index in all eight nibbles, so index 3 gives 0x33333333.
    if (!widths[0]) {
        std::memset(widths, 8, sizeof widths);
        for (u32 i = 0; i < 16; ++i) masks[i] = 0x11111111u * i;
    }
    g_printer_bank = std::move(bank);
    // The old bindings point into the bank just replaced, so they are dropped even when the new
    // one is empty and nothing is bound.
    g_printer_data.clear();
    if (g_printer_bank.empty()) return;
    PrinterTables t{};
    for (int i = 0; i < 5; ++i) {
        t.banks[i] = g_printer_bank.data();
        t.bankSizes[i] = static_cast<u32>(g_printer_bank.size());
    }
    t.narrow = t.wide = widths;
    t.colourMasks = masks;
    bind_printer_tables(g_printer_data, t);
}

namespace {
// One slot per player and kind of scene, menu at 0 and results at 1, so a player can have both
// alive at once.
alignas(16) u8 g_records[4][2][sizeof(dScEntry_c)];
}  // namespace

// Keys go into the game's input words of the player, which the scene reads.
void press(int player, u16 keys) { fanout_words().pad[player].pressed = keys; }

// Touches go into the player's own input record, which the scene reads.
void touch(int player, s16 x, s16 y, bool fresh) {
    MpReceiveRecord& r = mp_game_data().receive[player];
    r.stylus_x = static_cast<u16>(x);
    r.stylus_y = static_cast<u16>(y);
    r.touch = 1;
    r.unused_0a = fresh;
}

// Presses and touches stay set across frames until this runs; a case that wants a single press
// calls it before the next frame.
void release_input() {
    for (int p = 0; p < 4; ++p) fanout_words().pad[p].pressed = 0;
    for (int p = 0; p < 4; ++p) {
        MpReceiveRecord& r = mp_game_data().receive[p];
        r.stylus_x = r.stylus_y = r.touch = r.unused_0a = 0;
    }
}

void reset_world(int joined) {
    // The console's memory (the owner's settings the language comes from)
    // is up whichever case of the program runs first.
    if (!io_init()) ADD_FAILURE() << "the console's memory is not up";
    release_input();
    VsGlobals& g = vs_globals();
    u8 next = 0;
    for (int p = 0; p < 4; ++p) {
        g.joined[p] = p < joined;
        // With two joined the ordinals are 0, 1, 255, 255 and the player count becomes 2.
        g.ordinal[p] = p < joined ? next++ : 255;
        g.wins[p] = g.stars[p] = g.winners[p] = 0;
        g.points[p] = 0;
        std::memset(game_player_record(p), 0, kPlayerRecordBytes);
    }
    *g.playerCount = next;
    *g.selectedStage = 0;
    *g.linkState = 0;
    *g.playersLeft = 0;
    *g.leaving = 0;
    *g.controlMode = 0;
    u32 count = 0;
    u8* published = game_flag_bytes(&count);
    std::memset(published, 0, count);
    local_player_index_set(0);
    game_frame_step_word() = 1;
    // No screen fade runs (a scene request leaves the default fader current,
    // which these programs never seat).
    fader_words().current = 0;
}

Console console(int player, u16 profile, u32 param) {
    // Asking again for the same player and kind wipes the earlier record, so an older Console then
    // points at the new scene.
    auto* s = reinterpret_cast<dScEntry_c*>(g_records[player][profile == kVsResultsScene ? 1 : 0]);
    std::memset(s, 0, sizeof(dScEntry_c));
    // Set between the wipe and the constructor: earlier they would be erased, later the
    // constructor could not see them.
    s->profileId = profile;
    s->param = param;
    dScEntry_c_Construct(s);
    return {player, s};
}

void enter(const Console& c, int state) {
    u32 n = 0;
    u8* published = game_flag_bytes(&n);
    u8* record = game_player_record(c.player);
    std::memcpy(published, record, n);
    local_player_index_set(c.player);
    // A state change may publish flags, so it runs between the copy in and the copy out, with the
    // local index on this player.
    VsChangeState(c.scene, &vs_state(state));
    std::memcpy(record, published, n);
    local_player_index_set(0);
}

void frame(Console* consoles, int count) {
    u32 n = 0;
    u8* published = game_flag_bytes(&n);
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < count; ++i) {
            Console& c = consoles[i];
            // Pass 0 skips player 0 and pass 1 skips the others. Player 0 therefore sees what the
            // children published this frame, while they see its bytes from the frame before.
            if ((c.player == 0) != (pass == 1)) continue;
            u8* record = game_player_record(c.player);
            std::memcpy(published, record, n);
            local_player_index_set(c.player);
            dScEntry_c_Behavior(c.scene);
            // Must follow the Behavior directly, since the next console overwrites the published
            // area with its own record.
            std::memcpy(record, published, n);
        }
    local_player_index_set(0);
}

u8 flag_byte(int player, int index) { return game_player_record(player)[index]; }

}  // namespace vs_test
