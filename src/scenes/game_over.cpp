// The game over scene's three slots.
#include "src/scenes/game_over.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hal/display/display_helpers.h"
#include "hosting/romdata/game_data.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/framework/scene_services.h"
#include "src/game_services.h"
#include "src/hud/hud_services.h"
#include "src/message/text_box.h"
#include "src/player/player_services.h"
#include "src/scenes/file_select.h"
#include "src/scenes/hosted_scene_seat.h"
#include "src/scenes/scenes_services.h"
#include "src/sound/sound_entries.h"
#include "src/stage/window_graphics.h"
#include "src/twod/file_loads.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"
#include "src/twod/vram_banks.h"

namespace {

constexpr u32 kDispcnt = 0x04000000, kSubDispcnt = 0x04001000, kPowcnt1 = 0x04000304;
constexpr u32 kBgCnt = 0x04000008, kSubBgCnt = 0x04001008, kBgOffset = 0x04000010, kSubBgOffset = 0x04001010;
constexpr u32 kBgPalette = 0x05000000, kSubBgPalette = 0x05000400, kObjChars = 0x06400000, kSubBgPaletteBytes = 512;
constexpr u8 kLayerBg0 = 0x01, kLayerBg1 = 0x02, kLayers = 0x14;  // BG2 and OBJ
constexpr s16 kLetterY = 96, kLetterWait = 48, kLetterStep = 12;
constexpr u16 kFirstRowText = 637;
constexpr u32 kChooseSound[2] = {154, 155};
constexpr s32 kTitleScene = 1;

void* at(u32 address) { return reinterpret_cast<void*>(std::uintptr_t{address}); }

// The language archive's member: file 0xA000 + member for language 1, each
// further language 0x400 on.
u32 language_file(u32 member) {
    // Language 3 gives variant 2, so member 12 is file 0xA000 + 0x800 + 12 = 0xA80C. Language 0,
    // or one above 5, falls back to language 1's files.
    const u8 language = GetLanguage();
    const u32 variant = language >= 1 && language <= 5 ? language - 1u : 0u;
    return 0xA000 + 0x400 * variant + member;
}

// Control registers lie 2 bytes apart and scroll registers 4, a horizontal and a vertical half
// each, so the single 4-byte zero resets both scrolls of layer n.
void bg(u32 control_base, int n, u16 control, u32 offset_base) {
    io_write(control_base + 2u * static_cast<u32>(n), control, 2);
    io_write(offset_base + 4u * static_cast<u32>(n), 0, 4);
}

// Bits 8 to 12 of the display control switch BG0 to BG3 and OBJ. Only those five are replaced, so
// the mode and base bits set earlier survive: mask 0x14 becomes 0x1400.
void layers_to_dispcnt(u32 dispcnt, int engine) {
    const u32 v = static_cast<u32>(io_read(dispcnt, 4));
    io_write(dispcnt, (v & ~0x1F00u) | static_cast<u32>(game_display_layer_mask(engine) & 0x1F) << 8, 4);
}

// No current fader counts as not fading.
bool fading() {
    auto* f = static_cast<Fader*>(game_current_fader());
    return f && FaderOps::IsBetweenStartAndEnd(f);
}

u32 frame_step() { return game_frame_step_word(); }

// Stops at 0 instead of wrapping the byte: with a step of 3, 16 runs 13, 10, 7, 4, 1, 0.
u8 count_down(u8 value) { return static_cast<u8>(value > frame_step() ? value - frame_step() : 0); }

// A new touch of the local player inside row 0 or 1; -1 for none.
int touched_row() {
    // The first two bytes must both be set for a touch to count; the next two are x and y. Each
    // row is 32 pixels high, and a touch in the 16 pixels between them (y 88 to 103) chooses
    // nothing.
    const u8* t = hud_touch_record(GetLocalPlayerIndex());
    if (!t || !t[0] || !t[1]) return -1;
    const int x = t[2], y = t[3];
    if (x < 8 || x > 247) return -1;
    if (y >= 56 && y <= 87) return 0;
    if (y >= 104 && y <= 135) return 1;
    return -1;
}

// Moves the letters by one frame. Each waits out its own timer first, 48 frames at the start, then
// slides 12 pixels a frame, letters 0 to 3 rightward and 4 to 7 leftward.
void letters_step(dScGameOver_c* s, const GameOverData& d) {
    bool arrived = false;
    for (int i = 0; i < kGameOverLetters; ++i) {
        if (s->letterTimer[i] > 0) {
            --s->letterTimer[i];
            continue;
        }
        const s16 target = d.targetX ? d.targetX[i] : s->letterX[i];
        if (s->letterX[i] == target) continue;
        const bool from_left = i < 4;
        s->letterX[i] = static_cast<s16>(s->letterX[i] + (from_left ? kLetterStep : -kLetterStep));
        // The last step can overshoot, so the letter is put exactly on its target, which the
        // equality tests above and below rely on. From 96 towards 100 it steps to 108 and is set
        // to 100.
        if (from_left ? s->letterX[i] >= target : s->letterX[i] <= target) {
            s->letterX[i] = target;
            // Letter 0's value matters after the slide: phase 1 waits out what is left of it
            // before the menu appears.
            s->letterTimer[i] = static_cast<s16>(10 + 4 * i);
            if (!from_left) arrived = true;
        }
    }
    // A letter from the right arriving ends the slide once every letter is on
    // its target: none is left standing halfway while the menu is up.
    if (!arrived) return;
    for (int i = 0; i < kGameOverLetters; ++i)
        if (d.targetX && s->letterX[i] != d.targetX[i]) return;
    s->phase = 1;
}

void choose(dScGameOver_c* s) {
    int row = touched_row();
    // A touch on a row wins; without one, the advance input confirms the row the cursor is on.
    if (row < 0 && Message::CheckAdvanceInput()) row = s->cursor;
    if (row < 0) return;
    interface_sound(kChooseSound[row]);
    // The paint reads cursor and blinkTimer, so both are set before it. Choosing the cursor's own
    // row leaves it unlit for the blink, while the other row lights at once.
    if (row == s->cursor) s->blinkTimer = static_cast<u8>(8 * frame_step());
    s->cursor = static_cast<u8>(row);
    GameOver_PaintMenuRows(s, false);
    // Counted in frame steps, so at a steady step this lasts 16 frames against the blink's 8, and
    // the chosen row is lit before the scene leaves.
    s->confirmCountdown = static_cast<u8>(16 * frame_step());
    // From here Behavior runs leave_step instead, so a second touch cannot change the choice.
    s->choiceState = 1;
}

void leave_step(dScGameOver_c* s) {
    if (s->blinkTimer) {
        s->blinkTimer = count_down(s->blinkTimer);
        // Repainting waits for the blink to reach 0, because GameOver_PaintMenuRows lights no row
        // while blinkTimer is set.
        if (!s->blinkTimer) GameOver_PaintMenuRows(s, false);
    }
    // The countdown acts once, on the frame it reaches 0.
    if (!s->confirmCountdown) return;
    s->confirmCountdown = count_down(s->confirmCountdown);
    if (s->confirmCountdown) return;
    if (s->cursor == 0) StartFile(1, 0);
    else Scene::StartSceneFade(kTitleScene, 0, 0);
    Sound::StopMusic(60);
}

}  // namespace

bool gameover_scene_data(GameOverData* out) {
    *out = {data_binding<const s16>("game_over.letter_start_x"), data_binding<const s16>("game_over.letter_target_x"),
            data_binding<const u16>("game_over.row_offsets"),
            data_binding<const P32<const void>>("game_over.letter_sprites")};
    // One bound table is enough for true, so a caller still has to test each pointer it reads.
    return out->startX || out->targetX || out->rowOffsets || out->sprites;
}

s32 dScGameOver_c::InitResources() {
    GX::Power3DOff();
    // The banks are released and given their new roles ahead of the loads below, because video
    // memory is reached only through a mapped bank.
    GX::DisableAllBanks();
    GX::AssignBgVramBanks(1);
    GX::SetBanks(kRoleObj, kBankG);
    GX::SetBanks(kRoleSubBg, kBankC);
    GX::SetBanks(kRoleSubObj, kBankD);
    constexpr u32 kCleared = (1u << 4) | (1u << 20) | (1u << 21);
    io_write(kDispcnt, io_read(kDispcnt, 4) & ~u64{kCleared}, 4);
    io_write(kSubDispcnt, io_read(kSubDispcnt, 4) & ~u64{kCleared}, 4);
    GX::SetGraphicsMode(1, 0, 0);
    GXS::SetGraphicsMode(3);
    // Bits 27 to 29 are the main engine's screen base in 64 KB steps; 1 puts its maps 64 KB in.
    io_write(kDispcnt, (io_read(kDispcnt, 4) & ~u64{7u << 27}) | u64{1u << 27}, 4);
    io_write(kPowcnt1, io_read(kPowcnt1, 2) | 0x20E, 2);
    GX::DisplayOn();
    io_write(kSubDispcnt, io_read(kSubDispcnt, 4) | u64{1u << 16}, 4);

    // The main engine: the letters' backdrop and the window graphics.
    bg(kBgCnt, 0, 0x0E10, kBgOffset);
    bg(kBgCnt, 1, 0x1F1C, kBgOffset);
    BgOffsetCache::SetA(0, 0);
    LoadWindowGraphics();
    // The control word holds the layer's own bases, so it is written before the loads ask for its
    // pointers. 0x0D10 puts characters at 4 x 16 KB = 64 KB and the map at 13 x 2 KB = 26 KB, both
    // counted from the engine's bases.
    bg(kBgCnt, 2, 0x0D10, kBgOffset);
    LoadFileAndUncompress(language_file(12), at(G2::GetBG2CharPtr()));
    LoadFileAndUncompress(561, at(kBgPalette));
    LoadFileAndUncompress(562, at(G2::GetBG2ScrPtr()));
    LoadFileAndUncompress(604, at(G2::GetBG0ScrPtr()));
    io_write(kBgCnt + 6, 0x1100, 2);
    Message::LoadFont(0);
    LoadFileAndUncompress(563, at(kObjChars));
    // The main engine's sprite palette follows its 512 bytes of background palette.
    LoadFileAndUncompress(564, at(kBgPalette + 0x200));
    game_display_layer_mask_set(0, kLayers);

    // The sub engine: the two rows.
    bg(kSubBgCnt, 0, 0x1100, kSubBgOffset);
    bg(kSubBgCnt, 1, 0x0C00, kSubBgOffset);
    BgOffsetCache::SetC(0, 0);
    LoadFileAndUncompress(language_file(13), at(G2S::GetBG1CharPtr()));
    LoadFileHead(0x9807, at(kSubBgPalette), kSubBgPaletteBytes);  // stored as it is, as the level reads it
    // This map must be in place before GameOver_PaintMenuRows, which keeps the tile numbers it
    // finds there and rewrites the palette bits.
    LoadFileAndUncompress(0x9801, at(G2S::GetBG1ScrPtr()));
    bg(kSubBgCnt, 2, 0x0D00, kSubBgOffset);
    LoadFileAndUncompress(552, at(G2S::GetBG2ScrPtr()));

    GameOver_DrawMenuText(kFirstRowText);
    // An all-normal paint does not look at cursor or blinkTimer, which are set only further down.
    GameOver_PaintMenuRows(this, true);

    GameOverData d{};
    const bool have = gameover_scene_data(&d);
    if (!have) std::fputs("[scene] game over: this build has no letter data; the letters stand still\n", stderr);
    choiceState = cursor = confirmCountdown = blinkTimer = 0;
    phase = 0;
    for (int i = 0; i < kGameOverLetters; ++i) {
        letterX[i] = have && d.startX ? d.startX[i] : 0;
        letterY[i] = kLetterY;
        letterTimer[i] = kLetterWait;
        spare[i] = 0;
    }

    game_display_layer_mask_set(1, kLayers);
    layers_to_dispcnt(kSubDispcnt, 1);
    message_input_byte() = 1;
    Sound::StartSequence(2);
    Sound::LoadAndSetMusic_Layer1(21);
    game_frame_step_word() = 1;
    return 1;
}

s32 dScGameOver_c::Behavior() {
    // Timers and letters hold still while a fade runs, and no choice is taken.
    if (fading()) return 1;
    GameOverData d{};
    gameover_scene_data(&d);
    switch (phase) {
        case 0:
            letters_step(this, d);
            break;
        case 1:
            if (letterTimer[0] > 0) --letterTimer[0];
            if (letterTimer[0] == 0) {
                phase = 2;
                // The rows were prepared in InitResources but kept hidden until now. The new bits
                // are added to the masks, so BG2 and the sprites stay on: 0x14 becomes 0x15 on the
                // main engine and 0x17 on the sub engine.
                game_display_layer_mask_set(0, static_cast<u8>(game_display_layer_mask(0) | kLayerBg0));
                game_display_layer_mask_set(1, static_cast<u8>(game_display_layer_mask(1) | kLayerBg0 | kLayerBg1));
            }
            break;
        default:
            if (choiceState == 0) choose(this);
            else leave_step(this);
            break;
    }
    return 1;
}

s32 dScGameOver_c::Render() {
    GameOverData d{};
    if (gameover_scene_data(&d) && d.sprites)
        for (int i = 0; i < kGameOverLetters; ++i)
            if (d.sprites[i]) OAM::DrawSprite(0, d.sprites[i], letterX[i], letterY[i], -1, -1, 4096, 4096, 0, 0);
    if (phase >= 2) UpdateBottomScreenMode();
    return 1;
}
