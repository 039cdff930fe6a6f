// The versus entry scene's twenty states: what each does when entered, every
// frame and in Render, and their table of host entries.
#include <array>
#include <cstdint>
#include <cstdio>

#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/load_file.h"
#include "hosting/p32.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/game_services.h"
#include "src/minigames/framework/mg_framework_services.h"
#include "src/player/player_entries.h"
#include "src/twod/file_loads.h"
#include "src/message/text_box_printer.h"
#include "src/scenes/file_select.h"
#include "src/scenes/scene_archives.h"
#include "src/sound/sound_entries.h"
#include "src/twod/g2_blend.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"
#include "src/versus/vs_entry.h"
#include "src/versus/vs_entry_internal.h"
#include "src/versus/vs_entry_seat_rows.h"
#include "src/versus/vs_lineup.h"

using namespace vs_entry;
using Scene_ = dScEntry_c;

namespace {

constexpr u32 kMainBg2Offset = 0x04000018;
constexpr u16 kKeyUp = 0x40, kKeyDown = 0x80;
constexpr u32 kJobPriority = 15, kJobStack = 4096;

VsGlobals& g() { return vs_globals(); }
UnknownVsEntry* lineup(Scene_* s) { return s->lineup.get(); }
const VsStateDesc* st(int i) { return &vs_state(i); }
bool host_go() { return func_02020168() != 0; }
u32 step_word() { return game_frame_step_word(); }
int lang() { return VsLanguageIndex(GetLanguage()); }
// The back icon's x for the current language, or 86 when the scene data has no table for it.
s16 back_x() {
    const VsEntrySceneData d = data();
    return d.backX ? d.backX[lang()] : 86;
}
bool touched(Scene_* s, int i, int player = -1) { return VsIconTouched(&s->icons[i], player); }
// True when A is newly pressed while the cursor stands on that row; the step functions pair it
// with a touch test of the same icon.
bool a_on(int row, const Scene_* s) { return (keys(-1) & kKeyA) && s->cursor == row; }
// Shared by the one-player and quit questions. The cursor starts on icon 1, so pressing A before
// it moves takes the second answer.
void two_question_icons(Scene_* s) {
    VsIconSetup(&s->icons[0], 8, 0, 80, 168);
    VsIconSetup(&s->icons[1], 8, 1, 176, 168);
    s->iconCount = 2;
    s->cursor = 1;
}
// The rows of the map block `first` (9 wide, `rows` high) in the palette.
void paint_map(u32 map_address, s32 first, s32 columns, s32 rows, u16 palette) {
    u16* map = p32_widen<u16>(map_address);
    if (!map) return;
    // The room behind the map pointer is in bytes and an entry takes two, so this is the number of
    // entries that may be written; cells outside it are skipped below.
    const s32 entries = static_cast<s32>(console_room(map) / 2);
    for (s32 r = 0; r < rows; ++r)
        for (s32 c = 0; c < columns; ++c) {
            const s32 at = first + r * 32 + c;
            // Keeps the low 12 bits of the entry and replaces the palette in the top four: 0x3123
            // with palette 4 becomes 0x4123.
            if (at >= 0 && at < entries) map[at] = static_cast<u16>((map[at] & 0x0FFF) | ((palette & 15) << 12));
        }
}

// ---- 0 lobby wait ----
void lobby_wait_enter(Scene_* s) {
    layers(1, 0, kBg0 | kBg2);
    sub_bg2_map(lang() != 0 ? 0x980C : 0x840A);
    sub_bg3_map(0x840B);
    paint_map(G2S::GetBG2ScrPtr(), 363, 9, 10, static_cast<u16>((local() + 10) % 16));
    layers(1, kBg2, 0);
    s->iconCount = 0;
    s->timer = 180;
    sound(290);
}
void lobby_wait_step(Scene_* s) {
    // The agreement is latched, so the lineup need not still report ready when the timer runs out.
    if (VsLineupLocalReady(lineup(s), local())) s->agreed = 1;
    if (host_go()) {
        // Ready and go are cleared before moving on because the next state tests the same signals;
        // a go left standing would be taken there as a fresh one.
        VsClearReady();
        VsClearGo();
        VsChangeStateLater(s, st(kVsStageSelect), 5);
        return;
    }
    if (s->timer > 0) --s->timer;
    // Both the 180-step minimum and the local agreement are needed before this console reports
    // ready. The host raises go once the others have reported too, and the branch above takes it
    // on a later step.
    if (s->timer <= 0 && s->agreed) {
        VsSetReady();
        if (host() && VsAllReady()) VsSetGo();
    }
}

// ---- 1 stage select ----
void stage_select_enter(Scene_* s) {
    layers(0, 0, kBg2);
    layers(1, 0, kBg0 | kBg2);
    StoreFourthWord(&vs_graph_callback(), 1);
    queue_map(s, 0x8409);
    sub_bg3_map(0x8407);
    if (host())
        print(33, 517);
    else
        print(29, 549);
    *g().selectedStage = 4;
    // The four stage icons stand 64 pixels apart, at x = 32, 96, 160 and 224.
    for (int i = 0; i < 4; ++i) VsIconSetup(&s->icons[i], 7, i, static_cast<s16>(32 + 64 * i), 72);
    VsIconSetup(&s->icons[4], 13, 4, 128, -20);
    s->iconCount = 5;
    // Each console reports ready on entry; the host's step takes no choice until all of them have.
    VsSetReady();
    VsClearGo();
}
// The host turns its input into a choice (0 a stage, 1 the control modes, 2 the options),
// publishes it and raises go. The state change itself happens in the go branch, which host and
// guests run alike from the published choice.
void stage_select_step(Scene_* s) {
    VsGlobals& v = g();
    if (!host()) *v.selectedStage = VsHostStage();
    if (host_go()) {
        VsClearReady();
        VsClearGo();
        switch (VsHostChoice()) {
            case 1: sound(158); VsChangeState(s, st(kVsControlModes)); break;
            case 2: sound(159); VsChangeState(s, st(kVsOptions)); break;
            default: {
                // The mask keeps the icon index within 0-3; the value 4, which stands for no
                // stage, would give icon 0.
                const int chosen = *v.selectedStage & 3;
                for (int i = 0; i < 4; ++i) s->icons[i].selected = 0;
                MgTouchHold_Release(&s->icons[chosen]);
                sound(160);
                sound(296);
                VsChangeState(s, st(kVsStageStart));
                break;
            }
        }
        return;
    }
    const u16 k = keys(-1);
    if (k & ~kConfirmKeys) sound(14);
    if (!host() || !VsAllReady()) return;
    // -1 means nothing chosen yet. A touched stage comes before Select, and Select before Start;
    // among the stages the lowest touched index wins, since the loop ends once choice is set.
    int choice = -1;
    for (int i = 0; i < 4 && choice < 0; ++i)
        if (touched(s, i, 0)) choice = 0, *v.selectedStage = static_cast<u8>(i);
    if (choice < 0 && (k & 0x04)) choice = 1;
    if (choice < 0 && (k & 0x08)) choice = 2;
    if (choice < 0) return;
    VsPublishChoice(static_cast<u8>(choice));
    VsSetGo();
    VsPublishStage(*v.selectedStage);
    clear_main_blend();
}
void stage_select_draw(Scene_*) { draw(data().stageSelectSprite, 128, 32); }

// ---- 2 control modes ----
int highlighted_mode(const Scene_* s) {
    for (int i = 0; i < 3; ++i)
        if (s->icons[i].selected) return i;
    return *vs_globals().controlMode % 3;
}
// Shows a mode's picture by scrolling the main BG2: mode 1 moves 256 pixels across, mode 2 moves
// 256 down. The mode indexes the offsets directly and must be 0-2.
void preview(int mode) {
    static const u16 kOffsets[3][2] = {{0, 0}, {256, 0}, {0, 256}};
    io_write(kMainBg2Offset, kOffsets[mode][0], 2);
    io_write(kMainBg2Offset + 2, kOffsets[mode][1], 2);
}
void control_modes_enter(Scene_* s) {
    const int mode = *g().controlMode % 3;
    for (int i = 0; i < 3; ++i) {
        // The mode icons stand at y = 48, 88 and 128; the draw function puts the pointer at the
        // same heights with the same 48 + 40 * n.
        VsIconSetup(&s->icons[i], 0, i, 128, static_cast<s16>(48 + 40 * i));
        s->icons[i].selected = i == mode;
    }
    VsIconSetup(&s->icons[3], 11, 0, 128, 168);
    VsIconSetup(&s->icons[4], 12, 0, back_x(), 168);
    s->iconCount = 5;
    s->cursor = static_cast<u8>(mode);
    preview(mode);
    TextBox::PrintWithCaptions(5);
    layers(0, kBg2, 0);
    darken_main(11, -6);
}
// The one way out of this screen: stores the highlighted mode in the versus globals, hands it to
// the local player's controller record and publishes it. With a link running the scene then waits
// for the others, otherwise it goes straight to the stage select.
void take_mode(Scene_* s) {
    const u8 mode = static_cast<u8>(highlighted_mode(s));
    *g().controlMode = mode;
    SetControlMode(local(), mode);
    VsPublishControlMode(mode);
    s->cursor = 3;
    VsChangeStateLater(s, *g().linkState != 0 ? st(kVsWaitForOthers) : st(kVsStageSelect), 20);
    sound(282);
}
void control_modes_step(Scene_* s) {
    const u16 k = keys(-1);
    // The cursor runs over four rows, 0-2 for the modes and 3 for leaving, and wraps: up from 0
    // gives 3, down from 3 gives 0.
    if (k & kKeyUp) s->cursor = static_cast<u8>(s->cursor ? s->cursor - 1 : 3);
    if (k & kKeyDown) s->cursor = static_cast<u8>(s->cursor < 3 ? s->cursor + 1 : 0);
    // Both lower icons, the confirm keys and A on row 3 commit the highlighted mode; no path here
    // leaves with the old mode kept.
    if (touched(s, 3) || touched(s, 4) || (k & kConfirmKeys) || a_on(3, s)) return take_mode(s);
    for (int m = 0; m < 3; ++m) {
        if (!touched(s, m) && !a_on(m, s)) continue;
        // Choosing takes two presses: the first on a mode highlights and previews it, the next on
        // that same mode accepts it. As the stored mode is selected on entry, A pressed at once
        // accepts it unchanged.
        if (s->icons[m].selected) return take_mode(s);
        for (int i = 0; i < 3; ++i) s->icons[i].selected = i == m;
        s->cursor = static_cast<u8>(m);
        preview(m);
        sound(91);
        return;
    }
}
void control_modes_draw(Scene_* s) {
    const VsEntrySceneData d = data();
    if (d.modePreviews) draw(d.modePreviews[highlighted_mode(s)], 128, 96);
    if (s->cursor < 3)
        draw(d.pointer, 38, 48 + 40 * s->cursor);
    else
        draw(d.pointer, back_x(), 168);
}

// ---- 3 stage start ----
void stage_start_enter(Scene_* s) {
    VsLineupStartJumpIn(lineup(s));
    s->timer = 240;
    // The three work slots are the step function's flags: flag 13 seen, load job started, stage
    // loaded. Stale values from an earlier state would skip the load.
    s->work[0] = s->work[1] = s->work[2] = 0;
    if (*g().linkState != 0) {
        *g().levelVersusByte = 4;
        Session_SetFlag14();
    }
}
// Starts the match when three conditions meet: the stage is loaded, the 240-unit timer has run
// out, and, over a link, flag 13 has been seen set and is clear again. Seeing it is latched in
// work[0], so a flag that has not risen yet is not mistaken for one that has fallen.
void stage_start_step(Scene_* s) {
    enum { kSeen13 = 0, kJobStarted = 1, kLoaded = 2 };
    const bool link = *g().linkState != 0;
    if (Session_TestFlag13()) s->work[kSeen13] = 1;
    if (link) {
        // The job is started on one step and polled from the next one on; the two flags make sure
        // it starts once and that flag 14, set on entry, is cleared once.
        if (!s->work[kJobStarted]) {
            s->work[kJobStarted] = 1;
            VsAsyncJob(&VsLoadStageJob, nullptr, kJobPriority, nullptr, kJobStack);
        } else if (!s->work[kLoaded] && VsAsyncJobDone()) {
            Session_ClearFlag14();
            s->work[kLoaded] = 1;
        }
    } else {
        // Without a link no load job is started from here, so this condition counts as met at
        // once.
        s->work[kLoaded] = 1;
    }
    // Counts in frame-step units and not in calls: with a step word of 2, the 240 units take 120
    // calls.
    if (s->timer > 0) s->timer -= static_cast<s32>(step_word());
    const bool link_settled = !link || (s->work[kSeen13] && !Session_TestFlag13());
    if (s->work[kLoaded] && s->timer <= 0 && link_settled) {
        VsStartMatch();
        // An empty step keeps the scene from starting the match again on the next frame.
        s->step = StateMemberFn{};
    }
}

// ---- 4 sync request ----
void sync_request_step(Scene_*) { VsRequestSync(); }

// ---- 5 results ----
bool local_won() { return vs_globals().winners[local() & 3] != 0; }
void results_enter(Scene_* s) {
    const VsEntrySceneData d = data();
    s->timer = 600;
    const bool won = local_won();
    sub_bg3_map(won ? 0x8404 : 0x8401);
    const auto* win = p32_widen<const VsPanelTable>(d.winnerPanels);
    const auto* lose0 = p32_widen<const VsPanelTable>(d.loserPanels[0]);
    const auto* lose1 = p32_widen<const VsPanelTable>(d.loserPanels[1]);
    for (int i = 0; i < kVsPanels; ++i) {
        // A winner's first three panels share one table and the others get none. A loser's first
        // two use the first loser table and the rest the second. A missing table reaches
        // VsPanelInit as null with both flags false.
        const VsPanelTable* t = won ? (i < 3 ? win : nullptr) : (i < 2 ? lose0 : lose1);
        VsPanelInit(&s->panels[i], t, kVsPanelSub, 0, t != nullptr, t != nullptr);
        if (i < 2) s->panels[i].palette = static_cast<u8>(local() + 10);
    }
    if (u16* map = p32_widen<u16>(G2S::GetBG0ScrPtr())) {
        const u32 entries = console_room(map) / 2;
        // At most 1024 entries, one 32 by 32 map, and fewer if the memory behind the pointer ends
        // sooner.
        for (u32 i = 0; i < 1024 && i < entries; ++i) map[i] = 0;
    }
    TextBox::PrintPlayerRow(64, static_cast<u32>(local()), false);
    layers(1, kBg0, 0);
    VsClearReady();
    s->work[0] = 0;
}
void results_step(Scene_* s) {
    if (host_go()) {
        VsClearReady();
        VsClearGo();
        sound(292);
        VsChangeStateLater(s, st(kVsContinueQuestion), 5);
        return;
    }
    // Counts steps for the draw function, which reveals the sprite sequence from it.
    ++s->work[0];
    if (s->timer > 0) --s->timer;
    if (host()) {
        bool asked = false;
        for (int p = 0; p < kVsSlots; ++p) {
            if (!vs_globals().joined[p]) continue;
            const u16* touch = GetPlayerTouchRecord(p);
            // Collects a confirm key or touch from any joined player; a player may have no touch
            // record, so the pointer is tested first.
            asked = asked || (keys(p) & kConfirmKeys) || (touch && touch[3]);
        }
        // The timer starts at 600, so a request counts from the 61st step on, when it first drops
        // below 540. With no request the host reports ready when it reaches 0.
        if (s->timer == 0 || (s->timer < 540 && asked)) VsSetReady();
        if (func_02020364(0) && VsAllReady()) VsSetGo();
    } else if (s->timer < 480) {
        VsSetReady();
    }
    if (keys(-1) & ~kConfirmKeys) sound(14);
    for (VsPanel& p : s->panels) VsPanelStep(&p);
}
void results_draw(Scene_* s) {
    const VsEntrySceneData d = data();
    draw(d.titleSprite, 128, 32);
    VsDrawResultRows();
    const bool won = local_won();
    const u32* parts = won ? d.winnerParts : d.loserParts;
    const u32 count = won ? d.winnerPartCount : d.loserPartCount;
    // One more part appears every three steps: counts 0-2 show one, 3-5 show two, until the
    // sequence is complete.
    const u32 shown = static_cast<u32>(s->work[0]) / 3 + 1;
    for (u32 i = 0; parts && i < count && i < shown; ++i)
        if (parts[i]) OAM::DrawSprite(1, p32_widen<const void>(parts[i]), 128, 96, -1, -1, 3584, 3584, 0, 0);
    for (const VsPanel& p : s->panels) VsPanelDraw(&p, 0, 0);
}

// ---- 6 options ----
void paint_option_rows(Scene_* s) {
    for (int row = 0; row < 2; ++row) {
        // The row under the cursor gets palette 4 and the other palette 3. Both are repainted on
        // each call, so the highlight follows the cursor without remembering the old row.
        const u16 palette = s->cursor == row ? 4 : 3;
        const dScEntry_c::icon_c& label = s->icons[row];
        paint_map(G2S::GetBG2ScrPtr(), (label.y - label.halfH) / 8 * 32, 32, label.halfH / 4, palette);
    }
}
// The options' texts for the sound output mode: the blocks from the mode's
// first text (the scene's data; none without it).
void show_option_texts(u32 mode) {
    const VsEntrySceneData d = data();
    if (d.optionMessages && mode < 3) TextBox::PrintBlocks(d.optionMessages[mode]);
}
void options_enter(Scene_* s) {
    show_option_texts(Sound::GetOutputMode());
    darken_main(11, -6);
    s16 w = 0, h = 0;
    // Icons are placed by their centre, so half the width plus 24 puts the left edge of the label
    // at x = 24 whatever its width in the current language; a half width of 40 gives x = 64.
    vs_icon_half_size(5, lang(), &w, &h);
    VsIconSetup(&s->icons[0], 5, 0, static_cast<s16>(w + 24), 56);
    vs_icon_half_size(6, lang(), &w, &h);
    VsIconSetup(&s->icons[1], 6, 0, static_cast<s16>(w + 24), 104);
    VsIconSetup(&s->icons[2], 12, 0, 86, 168);
    VsIconSetup(&s->icons[3], 1, static_cast<s32>(Sound::GetOutputMode()), 172, 56);
    VsIconSetup(&s->icons[4], 3, 0, 100, 56);
    VsIconSetup(&s->icons[5], 4, 0, 244, 56);
    VsIconSetup(&s->icons[6], 2, 1, 140, 104);
    VsIconSetup(&s->icons[7], 2, 0, 204, 104);
    const bool on = power_option_byte() != 0;
    // Icons 6 and 7 are the on and off halves of one switch; exactly one is selected, here and in
    // the step function.
    s->icons[6].selected = on;
    s->icons[7].selected = !on;
    VsIconSetup(&s->icons[8], 11, 0, 128, 168);
    s->iconCount = 9;
    s->cursor = 0;
    VsClearReady();
    paint_option_rows(s);
}
void cycle_sound(Scene_* s, int by) {
    // Adding 3 before the remainder keeps a step back from going below zero: mode 0 with by = -1
    // gives 2 % 3 = 2, and mode 2 with by = 1 gives 6 % 3 = 0.
    const u32 mode = (Sound::GetOutputMode() + 3 + by) % 3;
    Sound::SetOutputMode(mode);
    s->icons[3].value = static_cast<s32>(mode);
    show_option_texts(mode);
}
void options_step(Scene_* s) {
    const u16 k = keys(-1);
    if (k & kKeyUp) s->cursor = static_cast<u8>(s->cursor ? s->cursor - 1 : 2);
    if (k & kKeyDown) s->cursor = static_cast<u8>(s->cursor < 2 ? s->cursor + 1 : 0);
    // Leaving needs no undo or commit, because sound and power changes take effect as soon as they
    // are touched.
    if (touched(s, 8) || touched(s, 2) || (k & kConfirmKeys) || a_on(2, s)) {
        sound(283);
        VsChangeState(s, st(kVsStageSelect));
        return;
    }
    // Icon 4 steps the sound mode back; icon 5, the label and the mode icon itself step it
    // forward.
    if (touched(s, 4)) cycle_sound(s, -1);
    else if (touched(s, 5) || touched(s, 0) || touched(s, 3)) cycle_sound(s, 1);
    if (touched(s, 6)) {
        FileSelect::PowerOptionOn();
        s->icons[6].selected = 1, s->icons[7].selected = 0;
        sound(102);
    } else if (touched(s, 7)) {
        FileSelect::PowerOptionOff();
        s->icons[6].selected = 0, s->icons[7].selected = 1;
        sound(102);
    }
    paint_option_rows(s);
}
void options_draw(Scene_* s) {
    const VsEntrySceneData d = data();
    if (s->cursor < 2)
        draw(d.pointer, 14, 56 + 48 * s->cursor);
    else
        draw(d.pointer, back_x(), 168);
    // The counter grows on each draw, and the sprites change height every fourth one: counts 1-3
    // give y = 172, 4-7 give 174, then 172 again.
    const s32 y = ((++s->moves / 4) & 1) ? 174 : 172;
    for (int i = 0; d.optionSprites && i < 3; ++i) draw(d.optionSprites[i], 64 + 64 * i, y);
}

// ---- 7 continue question ----
void continue_enter(Scene_* s) {
    StoreFourthWord(&vs_graph_callback(), 1);
    queue_map(s, 0x9801);
    sub_bg3_map(0x8407);
    VsShowMessagePair(31);
    layers(0, kBg1 | kBg2 | kBg3, 0);
    layers(1, kBg0 | kBg2, 0);
    VsIconSetup(&s->icons[0], 10, 0, 128, 72);
    VsIconSetup(&s->icons[1], 10, 1, 128, 120);
    s->iconCount = 2;
    s->cursor = 0;
    G2::SetBlendAlpha(kMainBlend, 4, 17, 12, 4);
    // A link state of 0 is kept, so a one-player game does not become a linked one here.
    if (*g().linkState != 0) *g().linkState = 5;
    VsClearRematch();
    sound(293);
    Sound::LoadAndSetMusic_Layer1(76);
}
void continue_step(Scene_* s) {
    // A player having left is handled before any input, so neither answer can be taken on that
    // step; this state is passed along to VsLinkTrouble.
    if (*g().playersLeft) return VsLinkTrouble(s, st(kVsContinueQuestion));
    if (touched(s, 0) || a_on(0, s)) {
        sound(294);
        VsChangeStateLater(s, st(kVsRematch), 20);
    } else if (touched(s, 1) || a_on(1, s)) {
        sound(281);
        VsChangeStateLater(s, st(kVsQuitQuestion), 20);
    }
}
void win_totals_draw(Scene_* s) { VsDrawWinTotals(s); }

// ---- 8 wait for others ----
void wait_others_enter(Scene_* s) {
    layers(0, 0, kBg2);
    layers(1, 0, kBg0);
    StoreFourthWord(&vs_graph_callback(), 6);
    print(29, 325);
    s->iconCount = 0;
    // Reporting ready on entry is this console's part; the step function then waits for go, which
    // the host raises when all are ready.
    VsSetReady();
    sound(288);
}
void wait_others_step(Scene_* s) {
    if (host_go()) {
        VsClearReady();
        VsClearGo();
        clear_main_blend();
        VsChangeStateLater(s, st(kVsStageSelect), 5);
        return;
    }
    if (host() && VsAllReady()) VsSetGo();
}

// ---- 9 delay, 10 fade ----
void delay_step(Scene_* s) {
    s->timer -= static_cast<s32>(step_word());
    if (s->timer > 0) return;
    s->timer = 0;
    const VsStateDesc* next = s->pending.get();
    // The pending pointer is cleared before the change, so a pending state set by the entered
    // state's own enter function is not wiped afterwards.
    s->pending = nullptr;
    if (next) VsChangeState(s, next);
}
void fade_enter(Scene_* s) {
    clear_main_blend();
    G2::SetBlendBrightness(kSubBlend, 29, 0);
    s->fadeLevel = s->fadeCounter = 0;
}
void fade_step(Scene_* s) {
    // The brightness level rises on every second step, so level 16, the end of the fade, is
    // reached on the 32nd.
    if ((++s->fadeCounter & 1) != 0) return;
    io_write(kSubBlendLevel, ++s->fadeLevel, 2);
    if (s->fadeLevel < 16) return;
    s->fadeRunning = 1;
    const VsStateDesc* next = s->pending.get();
    s->pending = nullptr;
    if (next) VsChangeState(s, next);
}

// ---- 11 rematch ----
void rematch_enter(Scene_* s) {
    layers(1, 0, kBg0);
    StoreFourthWord(&vs_graph_callback(), 6);
    print(29, 325);
    s->iconCount = 0;
    // No rematch vote is given once a player has left; the step function then withdraws and turns
    // to the link trouble path.
    if (!*g().playersLeft) VsSetRematch();
    VsClearReady();
    sound(288);
}
void rematch_step(Scene_* s) {
    if (*g().playersLeft) {
        // The vote is withdrawn first, so it does not stay up while the scene deals with the
        // missing player.
        VsClearRematch();
        return VsLinkTrouble(s, st(kVsRematch));
    }
    if (host_go()) {
        VsClearRematch();
        VsClearGo();
        // The players are renumbered before the menu scene is asked for. The step is emptied
        // below, so the renumbering and the fade are not repeated while the scene leaves.
        VsRenumberPlayers();
        layers(0, 0, kBg1 | kBg2 | kBg3);
        Scene::StartSceneFade(kVsMenuScene, 2, 0);
        *g().leaving = 1;
        s->step = StateMemberFn{};
        return;
    }
    // The host counts rematch votes here in place of the ready flags, which were cleared on entry.
    if (host() && VsAllRematch()) VsSetGo();
}

// ---- 12 join screen ----
void join_enter(Scene_* s) {
    StoreFourthWord(&vs_graph_callback(), 1);
    TextBox::PrintWaitingRow();
    VsIconSetup(&s->icons[0], 10, 0, 128, 168);
    s->iconCount = 1;
    s->timer = 120;
    s->work[2] = 0;
}
void join_step(Scene_* s) {
    VsClearJoinRows();
    VsLineupFollowPlayers(lineup(s));
    looping_sound(s, 284);
    const int count = joined_count();
    // A full set of slots goes ahead without a key. Before that, only the console whose local
    // player is 0 can go on, provided that player has joined.
    bool go = count >= kVsSlots;
    if (!go && vs_globals().joined[local() & 3] && local() == 0)
        go = touched(s, 0, 0) || VsConfirmPressed(s, 0);
    if (!go) return;
    MgTouchHold_Release(&s->icons[0]);
    sound(279);
    // The count read above decides the route: two or more players set flag 12 and go to the
    // multi-player wait, while a lone player is asked first.
    if (count > 1) {
        Session_SetFlag12();
        VsChangeStateLater(s, st(kVsMultiPlayerWait), 20);
    } else {
        VsChangeStateLater(s, st(kVsOnePlayerQuestion), 20);
    }
}
void bouncing_title_draw(Scene_* s) { draw_bouncing_title(s, 28); }

// ---- 13 one-player question ----
void one_player_enter(Scene_* s) {
    StoreFourthWord(&vs_graph_callback(), 2);
    TextBox::PrintWithTwoCaptions(17);
    two_question_icons(s);
    *g().onePlayerLink = 1;
    *g().linkState = 0;
    s->agreed = 0;
}
void one_player_step(Scene_* s) {
    if (VsLineupLocalReady(lineup(s), local())) s->agreed = 1;
    // Touches and A are ignored until the lineup has once reported the local player ready; agreed
    // keeps that answer for the later steps.
    if (!s->agreed) return;
    if (touched(s, 0) || a_on(0, s)) {
        ResetObjectSlots(1);
        sound(280);
        VsChangeStateLater(s, st(kVsSingleCardStart), 20);
    } else if (touched(s, 1) || a_on(1, s)) {
        // On a refusal the lineup's local figure is sent back to idle before the quit question
        // opens.
        VsLineupLocalBackToIdle(lineup(s));
        sound(281);
        VsChangeStateLater(s, st(kVsQuitQuestion), 20);
    }
}

// ---- 14 quit question ----
void quit_enter(Scene_* s) {
    if (is_results(s)) {
        queue_map(s, 0x9802);
        TextBox::PrintWithTwoCaptions(22);
        // The quit state has no draw part of its own; after results it borrows the continue
        // question's, so the win totals stay on screen behind the question.
        s->draw = vs_state(kVsContinueQuestion).draw;
    } else {
        TextBox::PrintWithTwoCaptions(25);
    }
    layers(1, kBg0, 0);
    two_question_icons(s);
}
void quit_step(Scene_* s) {
    if (touched(s, 0) || a_on(0, s)) {
        sound(99);
        // Only a host that is not in the results takes the leave-to-title state. A guest, or
        // anyone after results, sets the session mode to 0 and goes to the link end.
        if (!is_results(s) && host()) {
            VsChangeStateLater(s, st(kVsLeaveToTitle), 20);
        } else {
            Session_SetMode(0);
            VsChangeStateLater(s, st(kVsLinkEnd), 20);
        }
    } else if (touched(s, 1) || a_on(1, s)) {
        sound(152);
        // Answering no returns to the screen the question was opened from: the continue question
        // after results, otherwise the join screen with its text session reset.
        if (is_results(s)) {
            VsChangeState(s, st(kVsContinueQuestion));
        } else {
            TextBox_SessionReset(3);
            VsChangeState(s, st(kVsJoinScreen));
        }
    }
}

// ---- 15 multi-player wait ----
void multi_wait_enter(Scene_* s) {
    VsLineupFollowPlayers(lineup(s));
    // A reference, so writing 0 below clears the shared word and gives the block up to the
    // callback. If the callback already has a map queued, the word keeps the block.
    u32& map = *g().preloadedMap;
    if (map && !vs_graph_callback().queuedMap) {
        VsGraphQueueMap(&vs_graph_callback(), p32_widen<const void>(map));
        map = 0;  // the callback frees it once decoded
    }
    print(29, 549);
    s->iconCount = 0;
    s->agreed = 0;
    sound(286);
}
// Called on both the single-card and the multi-player route, in each case after the session mode
// has come back to 0.
void load_shared_archives() {
    LoadLanguageArchives();
    LoadArchive(&fs_archive_slots[0]);
    LoadArchive(&fs_archive_slots[1]);
}
void multi_wait_step(Scene_* s) {
    looping_sound(s, 284);
    if (VsLineupLocalReady(lineup(s), local())) s->agreed = 1;
    // Two waits in one: the lineup must have agreed at some point, and the session mode must be 0
    // now. Either alone keeps the state running.
    if (!s->agreed || session_words().mode != 0) return;
    load_shared_archives();
    TextBox_SessionReset(1);
    VsChangeState(s, st(kVsDownloadWait));
}

// ---- 16 leave to title, 17 single-card start ----
void leave_enter(Scene_* s) {
    layers(0, 0, kBg1 | kBg2 | kBg3);
    s->timer = 20;
    UnloadOverlay(nullptr);
    UnloadOverlay(nullptr);
}
void leave_step(Scene_* s) {
    // The first 19 steps only count; the 20th starts the fade and the music stop, then empties the
    // step so that neither is asked for twice.
    if (--s->timer > 0) return;
    Scene::StartSceneFade(1, 0, 0);
    Sound::StopMusic(60);
    *g().leaving = 1;
    s->step = StateMemberFn{};
}
void single_card_enter(Scene_* s) { s->iconCount = 0; }
void single_card_step(Scene_* s) {
    if (session_words().mode != 0) return;
    u32& map = *g().preloadedMap;
    // This route does not queue the preloaded map, so the block is freed here. The word is zeroed
    // afterwards so that no later state uses or frees it again.
    if (map) vs_free_map(map);
    map = 0;
    load_shared_archives();
    VsChangeState(s, st(kVsStageSelect));
}

// ---- 18 download wait ----
void download_enter(Scene_* s) {
    StoreFourthWord(&vs_graph_callback(), 1);
    queue_map(s, 0x8409);
    print(29, 549);
    // work[0] is the phase of the step function, work[1] the connected count it noted in phase 0.
    s->work[0] = 0;
    s->work[1] = 0;
}
// Moves through four phases, at most one per step: wait for the connected count to match the
// player count and ask for a sync, wait for its arrival, wait for flag 13 and ask for a second
// sync, then wait for that and fade to the lobby wait.
void download_step(Scene_* s) {
    looping_sound(s, 285);
    const int connected = *g().connectedCount;
    switch (s->work[0]) {
        case 0:
            if (connected != *g().playerCount) return;
            s->work[1] = connected;
            VsRequestSync();
            s->work[0] = 1;
            return;
        case 1:
            if (VsSyncArrived()) s->work[0] = 2;
            return;
        case 2:
            if (!Session_TestFlag13()) return;
            VsRequestSync();
            s->work[0] = 3;
            return;
        default:
            if (!VsSyncArrived()) return;
            // The sound is played only if the connected count is still the one noted in phase 0;
            // the state changes in either case.
            if (connected == s->work[1]) sound(287);
            VsChangeStateFaded(s, st(kVsLobbyWait));
            return;
    }
}

// ---- 19 link end ----
void link_end_enter(Scene_*) {
    // This state has an enter part and nothing else, so no code of its own moves the scene on from
    // here.
    layers(0, 0, kBg1 | kBg2 | kBg3);
    layers(1, 0, kBg0);
    StoreFourthWord(&vs_graph_callback(), 6);
    print(23, 325);
    darken_main(31, -6);
}

// ---- The table ----

template <void (*F)(Scene_*)> s32 entry_of(void* self) {
    // Adapts a state function to the form the member words call: an untyped receiver in, a result
    // of 0 out. Each F gets its own instance and so its own address.
    F(static_cast<Scene_*>(self));
    return 0;
}
// The address is narrowed to a 32-bit word because the descriptors hold console-sized words, not
// host pointers.
template <void (*F)(Scene_*)> StateMemberFn pair() {
    return StateMemberFn{p32_narrow(reinterpret_cast<const void*>(&entry_of<F>)), 0};
}
// A function word of 0 marks an absent part. The rows below are found by position, so their order
// has to match the state numbers.
constexpr StateMemberFn kNone{};

// The host's own descriptors; the static initialiser copies them from the
// seated sites into g_table.
const std::array<VsStateDesc, kVsStateCount> kHostStates = {{
    {pair<lobby_wait_enter>(), pair<lobby_wait_step>(), kNone},
    {pair<stage_select_enter>(), pair<stage_select_step>(), pair<stage_select_draw>()},
    {pair<control_modes_enter>(), pair<control_modes_step>(), pair<control_modes_draw>()},
    {pair<stage_start_enter>(), pair<stage_start_step>(), kNone},
    {kNone, pair<sync_request_step>(), kNone},
    {pair<results_enter>(), pair<results_step>(), pair<results_draw>()},
    {pair<options_enter>(), pair<options_step>(), pair<options_draw>()},
    {pair<continue_enter>(), pair<continue_step>(), pair<win_totals_draw>()},
    {pair<wait_others_enter>(), pair<wait_others_step>(), kNone},
    {kNone, pair<delay_step>(), kNone},
    {pair<fade_enter>(), pair<fade_step>(), kNone},
    {pair<rematch_enter>(), pair<rematch_step>(), pair<win_totals_draw>()},
    {pair<join_enter>(), pair<join_step>(), pair<bouncing_title_draw>()},
    {pair<one_player_enter>(), pair<one_player_step>(), kNone},
    {pair<quit_enter>(), pair<quit_step>(), kNone},
    {pair<multi_wait_enter>(), pair<multi_wait_step>(), pair<bouncing_title_draw>()},
    {pair<leave_enter>(), pair<leave_step>(), kNone},
    {pair<single_card_enter>(), pair<single_card_step>(), kNone},
    {pair<download_enter>(), pair<download_step>(), pair<bouncing_title_draw>()},
    {pair<link_end_enter>(), kNone, kNone},
}};
// The descriptors the scene runs: the host's until the static initialiser ran.
std::array<VsStateDesc, kVsStateCount> g_table = kHostStates;

// A part's seated word, for a part the host has a function for.
void sinit_part(StateMemberFn& into, const StateMemberFn& host, int state, const char* part) {
    // Parts the host has no function for stay empty, and no seat row is looked up for them.
    if (!host.function) return;
    char name[32];
    std::snprintf(name, sizeof name, "state.%d.%s", state, part);
    into = StateMemberFn{vs_seated_word(name, host.function), 0};
}

}  // namespace

// The descriptor the scene runs, with seated words once the initialiser has run. An index out of
// range gives the link end state, so the reference is valid for any input.
const VsStateDesc& vs_state(int index) {
    if (index < 0 || index >= kVsStateCount) index = kVsLinkEnd;
    return g_table[index];
}

// The unchanging host table, which the seat rows take their words from. Reading g_table there
// would mix in words that had already been seated.
const VsStateDesc& vs_state_host(int index) {
    if (index < 0 || index >= kVsStateCount) index = kVsLinkEnd;
    return kHostStates[index];
}

// Has to run after the seat rows are applied and copied, since it reads their words back by names
// such as "state.0.enter". Run earlier, it would pick up the words the sites held before seating.
void vs_entry_states_sinit() {
    for (int i = 0; i < kVsStateCount; ++i) {
        const VsStateDesc& host = kHostStates[i];
        VsStateDesc& d = g_table[i];
        sinit_part(d.enter, host.enter, i, "enter");
        sinit_part(d.step, host.step, i, "step");
        sinit_part(d.draw, host.draw, i, "draw");
    }
}

// Finds a scene's state by its step word, or by its enter word when the step is empty, as in the
// link end state or after a state has emptied its own step. Gives -1 when both are empty or no
// descriptor matches.
int vs_state_of(const dScEntry_c* self) {
    const u32 word = self->step.function ? self->step.function : self->enter.function;
    if (!word) return -1;
    for (int i = 0; i < kVsStateCount; ++i) {
        const VsStateDesc& d = g_table[i];
        if (self->step.function ? d.step.function == word : d.enter.function == word) return i;
    }
    return -1;
}
