// The exit dialog of versus play, opened when the message box asks to leave:
// back to the versus entry scene (row 0, also the confirm button) or to the
// title (row 1).

#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/framework/scene.h"
#include "src/pause/pause.h"
#include "src/pause/pause_pages.h"
#include "src/pause/pause_services.h"
#include "src/sound/sound_entries.h"
#include "src/twod/g2_blend.h"
#include "src/stage/stage_words.h"

// Prepares the texts, rows and layers, then sets the step to 0 so that ExitDialog_Step starts by
// waiting for a choice.
void ExitDialog_Open() {
    pause_bg_control_set(kSubBg1Cnt, 0x1100, 0x43);
    pause_bg_control_set(kMainBg2Cnt, 0x1010, 0x43);
    TextBox::ClearText(false);
    TextBox::SetMessage(31);
    TextBox::PrintCentred(256, 32);
    TextBox::SetMessage(34);
    TextBox::PrintCentred(448, 32);
    PauseWords& p = pause_words();
    pause_set_rows(kRowsExit, 2);
    p.cursor = 0;
    p.pressTimer = 0;
    Pause_HighlightRows(true);
    pause_reset_bg_offsets();
    pause_layer_mask_or(0, 0x04);
    pause_layer_mask_or(1, 0x03);
    stage_event_flags() |= kEventLeaving;
    stage_event_flags_copy() |= kEventLeaving;
    stage_exit_dialog_flag() = 1;
    stage_exit_dialog_step() = 0;
    // The XOR flips bit 4 of each display's layer mask and the AND keeps the five low bits: 0x0F
    // becomes 0x1F, and 0x1F becomes 0x0F.
    pause_darken((game_display_layer_mask(0) ^ 0x10u) & 0x1F, (game_display_layer_mask(1) ^ 0x10u) & 0x1F);
}

// Step 0 takes the choice, step 1 starts the scene fade, and step 2 matches neither branch, so the
// fade starts only once.
void ExitDialog_Step() {
    if (pause_dialog_waits()) return;
    PauseWords& p = pause_words();
    const u32 d = pause_divider();
    u8& wait = stage_input_wait();
    u8& step = stage_exit_dialog_step();
    if (step == 0) {
        const PauseTouch t = pause_touch();
        const bool confirm = pause_confirm();
        if (!t.fresh && !confirm) return;
        int row = -1;
        // Confirm is tested together with row 0, so it wins over a touch on row 1 in the same
        // frame.
        if (pause_touch_in(t, 8, 248, 56, 88) || confirm)
            row = 0;
        else if (pause_touch_in(t, 8, 248, 104, 136))
            row = 1;
        if (row < 0) return;
        Sound::PlayBank2(row == 0 ? 154 : 155);
        // Compared before the cursor moves; afterwards the two would always match.
        if (p.cursor == row) p.pressTimer = static_cast<u8>(kPausePressFrames * d);
        p.cursor = static_cast<u8>(row);
        wait = static_cast<u8>(kPauseWaitFrames * d);
        Pause_HighlightRows(false);
        hud_leave_flag() = 1;
        step = 1;
    } else if (step == 1) {
        if (p.cursor == 0)
            Scene::StartSceneFade(6, 1, 0);
        else
            Scene::StartSceneFade(1, 0, 0);
        // Takes away the layer bits ExitDialog_Open added: bit 2 on display 0, bits 0 and 1 on
        // display 1.
        pause_layer_mask_and(0, static_cast<u8>(~0x04));
        pause_layer_mask_and(1, 0xFC);
        io_write(kMainBlend, 0, 2);
        io_write(kSubBlend, 0, 2);
        step = 2;
    }
}
