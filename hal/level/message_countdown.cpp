#include "hal/level/message_countdown.h"

#include "hal/boot/boot_os.h"
#include "hal/level/level_services.h"
#include "hosting/image_band.h"
#include "src/actors/common/message_box_start.h"
#include "src/actors/enemy/enemy_services.h"
#include "src/game_services.h"
#include "src/message/text_box.h"
#include "src/pause/pause_services.h"
#include "src/save/save_data.h"

namespace {
// The box's done and chain flags, beside the open flag and countdown that the
// box's opener keeps.
struct ChainFlags {
    u8 done;
    u8 chain;
};
}  // namespace

VX_IMAGE_BAND_OBJECT(ChainFlags, vx_message_chain_flags, 16);

MessageBoxCountdownWords message_box_countdown_words() {
    const MessageBoxOpenWords w = message_box_open_words();
    return {w.open[0], w.timer, &vx_message_chain_flags.done, &vx_message_chain_flags.chain};
}

void message_countdown_step() {
    const MessageBoxCountdownWords w = message_box_countdown_words();
    if (!w.open || !*w.open) return;
    const bool shown = MessageBox_Step();
    const u16 message = text_state().id;
    const bool chained = w.chain && *w.chain;
    if (shown) {
        if (!chained) {
            display_layers_bg3_apply();
            return;
        }
        if (!w.countdown) return;
        if (message == kSaveQuestionMessage && *w.countdown == kSaveCountdownStart) SaveGame();
        // A step larger than what is left stops at 0 rather than wrapping.
        const u32 step = game_frame_step_word();
        *w.countdown = u16(*w.countdown > step ? *w.countdown - step : 0);
        if (*w.countdown == 0 && w.done) *w.done = 1;
        return;
    }
    // The box has just closed (its step cleared the open flag).
    if (!chained) return;
    if (message == kSaveQuestionMessage)
        StartMessageBox(u16(kSavedMessage));
    else
        *w.chain = 0;
}
