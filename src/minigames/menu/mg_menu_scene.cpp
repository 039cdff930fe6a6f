// The minigame menu's init, behaviour and cleanup.
#include "src/minigames/menu/mg_menu_scene.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/load_file.h"
#include "hosting/message/message_services.h"
#include "qvo/backup/backup_services.h"
#include "qvo/backup/save_blocks.h"
#include "render/twod/twod_services.h"
#include "src/fader/fader.h"
#include "src/fader/wipe.h"
#include "src/framework/fx_math.h"
#include "src/framework/heap.h"
#include "src/framework/scene.h"
#include "src/framework/scene_services.h"
#include "src/hud/hud_services.h"
#include "src/minigames/framework/launch_row.h"
#include "src/minigames/framework/mg_framework_services.h"
#include "src/minigames/menu/mg_menu_save.h"
#include "src/minigames/menu/mg_menu_screens.h"
#include "src/minigames/menu/mg_menu_services.h"
#include "src/scenes/scene_archives.h"
#include "src/sound/sound_entries.h"
#include "src/twod/vram_banks.h"

namespace {

constexpr s32 kScrollStep = 8;
constexpr s32 kArrowPress = 18, kBackPress = 28, kTabDelay = 30, kBlinkPeriod = 64;
constexpr u16 kNewPressMask = 0x0FFF;
constexpr u32 kSoundTab = 0, kSoundButton = 14, kSoundLaunch = 30, kSoundBack = 99;
constexpr s32 kMenuSequence = 39, kMenuBank = 5, kMenuMusic = 5, kMusicStopFrames = 30;
constexpr u16 kLevelScene = 3, kTitleScene = 1, kFadeWhite = 0x7FFF;
constexpr s8 kPlayroomLevel = 50;
constexpr u8 kPlayroomEntrance = 4;
constexpr s32 kPlayroomEntry = 6;
constexpr u32 kSharedArchive = 0;

// The touch record: touching, changed this frame, x, y.
struct MenuTouch {
    bool touching = false, fresh = false;
    s32 x = 0, y = 0;
};
MenuTouch touch_now() {
    MenuTouch t;
    if (const u8* r = hud_touch_record(GetLocalPlayerIndex())) {
        t.touching = r[0] != 0;
        t.fresh = r[0] && r[1];
        t.x = r[2];
        t.y = r[3];
    }
    return t;
}

bool fader_idle() {
    auto* fader = static_cast<Fader*>(game_current_fader());
    return !fader || FaderOps::IsAtStart(fader);
}

bool in(s32 v, s32 lo, s32 hi) { return v >= lo && v <= hi; }

// Whether input may act this frame (the scroll ignores `scrolling`).
bool input_open(const dScMiniGm_c* self, bool ignore_scrolling = false) {
    return fader_idle() && !self->launched && (ignore_scrolling || !self->scrolling) && self->leftPress <= 0 &&
           self->rightPress <= 0 && self->backPress <= 0;
}

// ---- Records ----

void set_defaults(int row, const MgLaunchRow& r) {
    if (u32* records = mg_menu_row_records(row)) std::memcpy(records, &r.word[5], 5 * sizeof(u32));
}

void check_records() {
    const MgLaunchRow* rows = mg_launch_table();
    if (!rows) return;
    u32& unlock = *mg_menu_save().unlock;
    if (!(unlock & kMgMenuRecordsInitialised)) {
        for (int row = 0; row < kMgMenuRows; ++row) set_defaults(row, rows[row]);
        unlock |= kMgMenuRecordsInitialised;
        mg_menu_save_pending() = 1;
    }
    for (int row = 0; row < kMgMenuRows; ++row) {
        const MgLaunchRow& r = rows[row];
        const u32 limit = r.word[3];
        const u32* records = mg_menu_row_records(row);
        if (!limit || !records) continue;
        bool bad = records[0] > limit;
        if (r.word[4] != 1)
            for (int e = 1; e < 5; ++e) bad = bad || records[e] > limit;
        if (!bad) continue;
        set_defaults(row, r);
        mg_menu_save_pending() = 1;
    }
}

// ---- The exit and the launch ----

void run_exit() {
    if (mg_menu_return_to_level()) {
        LoadLevelNoReturn(kPlayroomLevel, kPlayroomEntrance, kPlayroomEntry, 0);
        Scene::StartSceneFade(kLevelScene, 0, kFadeWhite);
    } else {
        Scene::StartSceneFade(kTitleScene, 0, 0);
    }
}

void launch(dScMiniGm_c* self, int position, int row) {
    const MgLaunchRow* rows = mg_launch_table();
    if (!rows) return;
    mg_menu_selection() = row;
    MgLaunchRow& record = mg_current_launch_row();
    record = rows[row];
    mg_menu_selected_palette(self, position, row);
    Sound::PlayBank2(kSoundLaunch);
    dWipe_c* wipe = global_wipe();
    Scene::SetFaders(wipe);
    wipe->kind = 0;
    record.word[12] = static_cast<u32>(self->launchParam);
    Scene::StartSceneFade(static_cast<u16>(rows[row].word[0] & 0xFFFF), rows[row].word[1], 0);
    Sound::StopMusic(kMusicStopFrames);
    self->launched = 1;
    mg_menu_launch_latch() = 1;
}

// ---- The save ----

// Writes the pending save (block 3). A write that fails keeps it pending for
// the next frame, up to kMgMenuSaveTries writes, then gives up with one line
// so that the menu goes on; the records stay in memory for the next save.
// Where saving is off the write touches nothing and is no failure.
void save_step() {
    const bool written = save_block_write(data_0209cae4(), kSaveExtraRecordSize, kSaveExtraSlot) == kSaveBlockOk;
    if (!written && !save_blocks_off()) {
        if (++mg_menu_save_failures() < kMgMenuSaveTries) return;
        std::fprintf(stderr,
                     "[mgm] the minigame records could not be saved (%d writes of save block 3 failed); the menu goes "
                     "on without saving them, and the next save writes them\n",
                     kMgMenuSaveTries);
    }
    mg_menu_save_failures() = 0;
    mg_menu_save_pending() = 0;
    mg_menu_saving_notice() = 0;
}

// ---- The steps of a frame ----

// The timers; true when the exit ran (the frame ends there).
bool timers(dScMiniGm_c* self) {
    if (self->leftPress > 0) {
        if (--self->leftPress == 0) {
            mg_menu_page() = 0;
            self->scrolling = 1;
        }
    } else if (self->rightPress > 0) {
        if (--self->rightPress == 0) {
            mg_menu_page() = 1;
            self->scrolling = 1;
        }
    } else if (self->backPress > 1) {
        if (--self->backPress == 1) {
            Scene::SetDefaultFader();
            run_exit();
            Sound::StopMusic(kMusicStopFrames);
            self->launched = 1;
            return true;
        }
    } else {
        self->blinkA = (self->blinkA + 1) % kBlinkPeriod;
        self->blinkB = (self->blinkB + 1) % kBlinkPeriod;
    }
    return false;
}

int tab_at(const MenuTouch& t) {
    if (t.x > 48) return -1;
    for (int k = 0; k < kMgMenuGroups; ++k)
        if (in(t.y, 2 + 48 * k, 46 + 48 * k)) return k;
    return -1;
}

void tabs(dScMiniGm_c* self, const MenuTouch& t) {
    if (!input_open(self)) return;
    const s32* bases = mg_menu_tab_row_bases();
    if (!bases) return;
    s32& base = mg_menu_row_base();
    if (self->tabTimer > 0 && --self->tabTimer == 0 && self->hoveredGroup != base) {
        base = self->hoveredGroup;
        mg_menu_load_group(self);
        self->tabTimer = kTabDelay;
    }
    const int k = tab_at(t);
    if (k < 0) return;
    if ((t.fresh || (t.touching && self->tabTimer == 0)) && bases[k] != base) {
        base = self->hoveredGroup = bases[k];
        Sound::PlayBank2(kSoundTab);
        mg_menu_load_group(self);
        self->tabTimer = kTabDelay;
    } else if (t.touching && self->tabTimer > 0 && bases[k] != self->hoveredGroup) {
        self->hoveredGroup = bases[k];
        Sound::PlayBank2(kSoundTab);
        self->tabTimer = kTabDelay;
    }
}

void arrows(dScMiniGm_c* self, const MenuTouch& t) {
    if (!input_open(self) || !t.fresh || !mg_menu_second_page_open()) return;
    if (mg_menu_page() == 0 && in(t.x, 216, 248) && in(t.y, 64, 128)) {
        Sound::PlayBank2(kSoundTab);
        self->rightPress = kArrowPress;
    } else if (mg_menu_page() == 1 && in(t.x, 56, 88) && in(t.y, 64, 128)) {
        Sound::PlayBank2(kSoundTab);
        self->leftPress = kArrowPress;
    }
}

int position_at(const MenuTouch& t) {
    if (mg_menu_page() == 0) {
        const int column = in(t.x, 64, 111) ? 0 : in(t.x, 112, 159) ? 1 : in(t.x, 160, 207) ? 2 : -1;
        const int line = in(t.y, 24, 95) ? 0 : in(t.y, 96, 167) ? 1 : -1;
        return column < 0 || line < 0 ? -1 : 3 * line + column;
    }
    if (!in(t.y, 56, 127)) return -1;
    return in(t.x, 96, 143) ? 6 : in(t.x, 144, 191) ? 7 : in(t.x, 192, 239) ? 8 : -1;
}

void selection(dScMiniGm_c* self, const MenuTouch& t) {
    if (!input_open(self) || !t.fresh) return;
    const int position = position_at(t);
    if (position < 0) return;
    const int row = mg_menu_row_base() + 4 * position;
    if (mg_menu_row_unlocked(row)) launch(self, position, row);
}

void back_button(dScMiniGm_c* self, const MenuTouch& t) {
    if (!input_open(self) || !t.fresh || !in(t.x, 216, 248) || !in(t.y, 144, 176)) return;
    Sound::PlayBank2(kSoundBack);
    self->backPress = kBackPress;
}

void scroll(dScMiniGm_c* self) {
    if (input_open(self, true) && self->scrolling) {
        const s32 target = mg_menu_page() == 1 ? kMgMenuPageScroll : 0;
        self->scrollX += self->scrollX < target ? kScrollStep : -kScrollStep;
        if ((target == 0 && self->scrollX <= 0) || (target != 0 && self->scrollX >= target)) {
            self->scrollX = target;
            self->scrolling = 0;
        }
    }
    mg_menu_scroll_layers(self->scrollX);
}

}  // namespace

s32 dScMiniGm_c::InitResources() {
    LoadLanguageArchives();
    LoadArchive(&fs_archive_slots[kSharedArchive]);
    MgDual3DClearLatch();
    Sound::StartSequenceWithBank(kMenuSequence, kMenuBank);
    GX::Power3DOff();

    check_records();

    scrollX = mg_menu_page() == 1 ? kMgMenuPageScroll : 0;
    iconSlot = 0;
    mg_menu_setup_screens(this);

    scrolling = 0;
    hoveredGroup = mg_menu_row_base();
    launchParam = 0;
    reserved0 = 0;
    blinkA = blinkB = 0;
    leftPress = rightPress = backPress = 0;
    tabTimer = 0;
    reserved1[0] = reserved1[1] = 0;
    launched = 0;
    if (mg_menu_save_pending()) mg_menu_saving_notice() = 1;
    mg_menu_save_failures() = 0;
    if (mg_menu_launch_latch()) Scene::SetFaders(global_wipe());
    mg_menu_launch_latch() = 0;
    mg_menu_layers_on();
    Sound::LoadAndSetMusic_Layer1(kMenuMusic);
    return 1;
}

s32 dScMiniGm_c::Behavior() {
    if (game_keys_pressed(GetLocalPlayerIndex()) & kNewPressMask) Sound::PlayBank2(kSoundButton);
    if (mg_menu_save_pending()) {
        if (fader_idle()) save_step();
        return 1;
    }
    RandomStep(&mg_random_word());
    RandomStep(&mg_random_word2());
    if (timers(this)) return 1;
    const MenuTouch t = touch_now();
    tabs(this, t);
    arrows(this, t);
    selection(this, t);
    back_button(this, t);
    scroll(this);
    return 1;
}

s32 dScMiniGm_c::CleanupResources() {
    const s32 row = mg_menu_selection();
    if (row >= 0 && row < kMgMenuRows && !mg_menu_row_played(row)) {
        mg_menu_mark_played(row);
        mg_menu_save_pending() = 1;
    }
    return 1;
}

// ---- Its hosting ----

namespace {
MgMenuSlotCounts g_counts;
}  // namespace

MgMenuSlotCounts& mg_menu_slot_counts() { return g_counts; }

fBase_c* dScMiniGm_c_factory() {
    u32* table = mg_menu_scene_table();
    if (!table) return nullptr;
    void* block = Memory::operator_new(sizeof(dScMiniGm_c));
    if (!block) return nullptr;
    fBase_c* process = new (block) fBase_c;
    process->seat = p32_narrow(table);
    process->flags |= 0x05;
    return process;
}

void mg_menu_exit_summary() {
    const MgMenuSlotCounts& c = g_counts;
    std::printf("[mgm] slots entered: init %u clean %u beh %u render %u pdes %u d2 %u d0 %u\n", c.init, c.cleanup,
                c.behavior, c.render, c.pending_destroy, c.d2, c.d0);
    std::printf("[mgm] selection: data_0208a174 = %d (-1 = nothing picked), row base data_0208a170 = %d, launch latch data_0209b2fc = %u, picked scene id = %u\n",
                mg_menu_selection(), mg_menu_row_base(), mg_menu_launch_latch(), mg_menu_picked_scene());
    std::printf("[mgm] pending scene id data_02092664 = %u (the scene the menu asked Scene::SetSceneToSpawn for)\n",
                static_cast<unsigned>(scene_state().pendingId));
    std::fflush(stdout);
}
