// The stage globals the pause menu, the level dialogs and the message window
// read and write, by name.
#include "src/stage/stage_words.h"

u8& stage_pause_state() { return stage_words().pauseState; }
u16& stage_pause_cooldown() { return stage_words().pauseCooldown; }
u8& stage_input_wait() { return stage_words().inputWait; }
u8& stage_pause_with_select() { return stage_words().pauseWithSelect; }
u8& stage_star_save_flag() { return stage_words().starSaveFlag; }
u8& stage_star_save_step() { return stage_words().starSaveStep; }
u8& stage_exit_dialog_flag() { return stage_words().exitDialogFlag; }
u8& stage_exit_dialog_step() { return stage_words().exitDialogStep; }
u8& stage_msg_window_active() { return stage_words().msgWindowActive; }
u8& stage_msg_window_state() { return stage_words().msgWindowState; }
u32& stage_event_flags() { return stage_words().eventFlags; }
u32& stage_event_flags_copy() { return stage_words().eventFlagsPrev; }
u32& stage_vs_match_state() { return stage_words().vsMatchState; }
