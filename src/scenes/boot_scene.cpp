#include "src/scenes/boot_scene.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "hal/display/display_helpers.h"
#include "hosting/entries/entries_services.h"
#include "hosting/message/message_services.h"
#include "hosting/seats/hosted_scene_services.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/fader/fader.h"
#include "src/framework/heap.h"
#include "src/framework/scene_services.h"
#include "src/framework/soft_reset.h"
#include "src/player/player_services.h"
#include "src/save/save_data.h"
#include "src/scenes/file_select.h"
#include "src/scenes/hosted_scene_seat.h"
#include "src/scenes/scene_layers.h"
#include "src/scenes/scenes_services.h"
#include "src/versus/vs_entry.h"
#include "src/twod/twod_game.h"
#include "src/twod/twod_game_services.h"
#include "src/twod/vram_banks.h"

namespace {

using namespace slot;

constexpr u16 kKeyA = 0x0001, kKeyStart = 0x0008, kKeyRight = 0x0010, kKeyLeft = 0x0020;
constexpr u32 kMainDispcnt = 0x04000000, kSubDispcnt = 0x04001000;
constexpr u32 kSubBg1Control = 0x0400100A;
constexpr int kLeft = 0, kRight = 1;

bool g_worker_seen_done = false;
bool g_worker_reported = false;
FilledSceneCounts g_counts;

// After the dialog: BG2 on, BG0 and BG1 off.
void dialog_layers_off(dScBoot_c* self) {
    scene_layers_show(0x01, 0x04);
    self->frameCounter = 60;
}

void local_keys(u16* held, u16* pressed) {
    const int local = GetLocalPlayerIndex();
    *held = PadState_Word(local, 0);
    *pressed = PadState_Word(local, 2);
}

// A new touch of the local player: true with its point.
bool new_touch(int* x, int* y) {
    const u8* touches = PadState_InputRecords();
    const int local = GetLocalPlayerIndex();
    if (!touches || local < 0 || static_cast<u32>(local) >= PadState_RecordCount()) return false;
    const u8* t = touches + kInputRecordBytes * static_cast<u32>(local);
    *x = t[2];
    *y = t[3];
    return t[0] && t[1];
}
int button_at(int x, int y) {
    if (y < 152 || y > 183) return -1;
    if (x >= 40 && x <= 119) return kLeft;
    if (x >= 136 && x <= 215) return kRight;
    return -1;
}

void leave() { Scene::StartSceneFade(game_mode() == 1 ? 6 : 1, 0, 0); }

void select(dScBoot_c* self, int button) {
    const bool changed = self->selected != button;
    self->selected = static_cast<u8>(button);
    if (changed) self->highlight = 16;
    boot_dialog_buttons(self->selected, self->highlight ? self->selected : -1);
    Sound::PlayBank2(0);
}
void confirm(dScBoot_c* self) {
    self->highlight = 16;
    self->wait = 32;
    boot_dialog_buttons(self->selected, self->selected);
    Sound::PlayBank2(0);
}

// The confirmed choice once its wait has run: yes goes on, no leaves the dialog.
void decide(dScBoot_c* self) {
    if (self->selected == kRight)
        self->state = 6;
    else
        self->state = self->state == 1 ? 2 : 4;
}

void question(dScBoot_c* self) {
    u16 held = 0, pressed = 0;
    local_keys(&held, &pressed);
    int x = 0, y = 0;
    if (new_touch(&x, &y)) {
        const int button = button_at(x, y);
        if (button >= 0) {
            select(self, button);
            confirm(self);
            return;
        }
    }
    if (pressed & kKeyLeft) select(self, kLeft);
    else if (pressed & kKeyRight) select(self, kRight);
    if (pressed & (kKeyA | kKeyStart)) confirm(self);
}

// The file records are the title's and not loaded yet at boot: a file without
// its record is erased through a record of the frame's own.
void erase_all() {
    for (u32 f = 0; f < kFileCount; ++f) {
        u8 scratch[kFileRecordBytes];
        u8* record = FileSelect::RecordAt(f);
        FileSelect::EraseRecord(f, record ? record : scratch);
    }
    SaveData::ResetSecondRecord(FileSelect::SharedRecord());
    FileSelect::WriteSharedRecord();
}

}  // namespace

FilledSceneCounts& boot_slot_counts() { return g_counts; }

void boot_exit_census() {
    std::printf("[boot] slots entered: init %u beh %u render %u pdes %u d2 %u d0 %u\n", g_counts.init, g_counts.behavior,
                g_counts.render, g_counts.pending_destroy, g_counts.d2, g_counts.d0);
    std::fflush(stdout);
}

void boot_worker_body(void*) {
    if (g_worker_reported) return;
    g_worker_reported = true;
    std::fputs("  [boot] refused subtree entered: func_0201a2f8, the ROM boot worker thread (ov000 load + font/sound bring-up). The port has no ov000 mount and runs no QV threads; nothing was done.\n",
               stderr);
}

s32 dScBoot_c::InitResources() {
    GX::DisableAllBanks();
    GX::AssignBgVramBanks(1);
    GX::SetBankForSubBG(4);
    GX::SetBankForSubOBJ(8);
    io_write(kMainDispcnt, (io_read(kMainDispcnt, 4) & ~0x00300010u & ~0x38000000u) | 0x08000000u, 4);
    io_write(kSubDispcnt, io_read(kSubDispcnt, 4) & ~0x00300010u, 4);
    GX::SetGraphicsMode(1, 0, 0);
    GXS::SetGraphicsMode(0);
    io_write(0x04000304, io_read(0x04000304, 2) | 0x020E, 2);
    io_write(0x04000008, 0x1711, 2);
    io_write(0x04000010, 0, 4);
    io_write(0x0400000E, 0x1100, 2);
    io_write(0x04001008, 0x18, 2);
    io_write(kSubBg1Control, 0x118, 2);
    io_write(0x0400100C, 0x310, 2);
    for (u32 offset : {0x04001010u, 0x04001014u, 0x04001018u}) io_write(offset, 0, 4);
    boot_startup_picture_load();
    scene_layers_show(0x01, 0x04);
    GX::DisplayOn();

    frameCounter = 60;
    state = 0;
    highlight = 0;
    wait = 0;
    selected = kRight;
    game_frame_step_word() = 1;
    ClearDisplayStateByte();
    Sound::PlayOnSystemHandle(4, 0);
    g_worker_seen_done = false;
    VsAsyncJob(&boot_worker_body, nullptr, 15, nullptr, 4096);
    return 1;
}

s32 dScBoot_c::Behavior() {
    const s16 d = static_cast<s16>(game_frame_step_word());
    if (!g_worker_seen_done) {
        if (!VsAsyncJobDone()) {
            if (frameCounter > 2 * d) frameCounter = static_cast<s16>(frameCounter - d);
            return 1;
        }
        g_worker_seen_done = true;
        message_bank_load();
    }
    Fader* fader = static_cast<Fader*>(game_current_fader());
    if (fader && !FaderOps::IsAtStart(fader)) return 1;
    if (highlight > 0 && --highlight == 0) boot_dialog_buttons(selected, -1);
    if (wait > 0) {
        if (--wait == 0) decide(this);
        return 1;
    }
    switch (state) {
        case 0: {
            frameCounter = static_cast<s16>(frameCounter - d);
            if (frameCounter <= 0) {
                leave();
                break;
            }
            u16 held = 0, pressed = 0;
            local_keys(&held, &pressed);
            if (held == kBootEraseCombo) {
                boot_dialog_graphics_load();
                selected = kRight;
                boot_dialog_message(666, true);
                boot_dialog_buttons(selected, -1);
                scene_layers_show(0x01, 0x03);
                state = 1;
            }
            break;
        }
        case 1:
        case 3: question(this); break;
        case 2:
            selected = kRight;
            boot_dialog_message(667, true);
            boot_dialog_buttons(selected, -1);
            state = 3;
            break;
        case 4:
            io_write(kSubBg1Control, (io_read(kSubBg1Control, 2) & 0x2040u) | 0x218u, 2);
            boot_dialog_message(668, false);
            eraseCountdown = 120;
            state = 5;
            break;
        case 5:
            --eraseCountdown;
            if (eraseCountdown == 60) erase_all();
            if (eraseCountdown == 59) boot_dialog_message(669, false);
            if (eraseCountdown == 0) {
                dialog_layers_off(this);
                state = 7;
            }
            break;
        case 6:
            dialog_layers_off(this);
            state = 0;
            break;
        case 7:
            frameCounter = static_cast<s16>(frameCounter - d);
            if (frameCounter <= 0) leave();
            break;
        default: break;
    }
    return 1;
}
