/*
 * Takes a console that joined by download play to the versus menu through a small state machine.
 * Set-up programs both display engines, publishes the scene in an owner record, installs the
 * scene's own fader and starts a first background job. Behavior then runs steps until one has to
 * wait: for the session, for a job, for the link or for the sync. The last step requests scene 6
 * and parks the machine at step 8. Clean-up withdraws the owner record and the fader, since both
 * refer to this scene.
 */
#include "src/scenes/download_play_scene.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "hosting/image_band.h"
#include "hosting/message/message_services.h"
#include "hosting/seats/hosted_scene_services.h"
#include "qvo/io/io.h"
#include "render/twod/twod_services.h"
#include "src/framework/heap.h"
#include "src/framework/scene_services.h"
#include "src/message/text_box_printer.h"
#include "src/scenes/boot_scene.h"
#include "src/scenes/hosted_scene_seat.h"
#include "src/scenes/scene_layers.h"
#include "src/scenes/scenes_services.h"
#include "src/versus/vs_entry.h"
#include "src/versus/vs_entry_graphics.h"
#include "src/twod/twod_game.h"

namespace {

using namespace slot;

constexpr u32 kMainDispcnt = 0x04000000, kSubDispcnt = 0x04001000;
constexpr u32 kMainBg1Control = 0x0400000A, kSubBg1Control = 0x0400100A;

FilledSceneCounts g_counts;

// The owner record and the word that publishes it, in the image so that a
// savestate carries them with the scene they name.
struct OwnerWords {
    DownloadPlayOwner record;
    P32<DownloadPlayOwner> current;
};
constexpr u32 kOwnerFlags = 0x10100;

}  // namespace

VX_IMAGE_BAND_OBJECT(OwnerWords, vornax_band_download_play_owner, 16);

namespace {

// One step; true when it advanced.
bool step(dScMB_c* self) {
    // True lets the next step run within the same Behavior call. A step that is still waiting
    // returns false and leaves the number alone, so the next call polls it again.
    switch (self->step) {
        case 0:
            if (!Session_TestFlag13()) return false;
            download_play_language_sprites_load();
            scene_layers_show(0x10, 0x10);
            self->step = 1;
            return false;  // the frame's work ends with the graphics
        case 1:
            // VsAsyncJobDone takes no job argument, so the job InitResources started must be
            // finished before step 4 starts another; otherwise step 5 could not tell which one had
            // ended.
            if (!VsAsyncJobDone()) return false;
            self->step = 4;
            return true;
        case 2:
        case 3: self->step = 4; return true;
        case 4:
            VsAsyncJob(&download_play_archive_job, nullptr, 15, nullptr, 4096);
            self->step = 5;
            return true;
        case 5:
            if (!VsAsyncJobDone()) return false;
            self->step = 6;
            return true;
        case 6:
            if (session_words().status & 0x80) return false;  // the link is busy
            VsLoadMenuGraphics();
            VsLoadLobbyGraphics();
            Session_ClearFlag14();
            VsRequestSync();
            self->step = 7;
            return true;
        case 7:
            if (!VsSyncArrived()) return false;
            Scene::StartSceneFade(6, 0, 0x7FFF);
            Sound::PlayBank2(287);
            self->step = 8;
            return true;
        default: return false;
    }
}

}  // namespace

FilledSceneCounts& download_play_slot_counts() { return g_counts; }

void dScMB_c::Destroy() {
    FaderOps::SetToEnd(&fader);  // the fader holds nothing to release
}

void download_play_owner_publish(void* owner) {
    OwnerWords& w = vornax_band_download_play_owner;
    if (!owner) {
        w.current = nullptr;
        w.record = {};
        return;
    }
    // The record is filled before the pointer names it, and on withdrawal the pointer is cleared
    // first, so a non-null pointer names a filled record.
    w.record.owner = owner;
    w.record.zero = 0;
    w.record.flags = kOwnerFlags;
    w.current = &w.record;
}

const DownloadPlayOwner* download_play_owner() { return vornax_band_download_play_owner.current.get(); }

void download_play_exit_census() {
    std::printf("[mb] slots entered: init %u clean %u beh %u render %u pdes %u d2 %u d0 %u\n", g_counts.init,
                g_counts.cleanup, g_counts.behavior, g_counts.render, g_counts.pending_destroy, g_counts.d2, g_counts.d0);
    std::printf("[mb] pending scene id data_02092664 = %u\n", static_cast<unsigned>(scene_state().pendingId));
    std::fflush(stdout);
}

void download_play_archive_job(void*) { download_play_archives_load(); }

s32 dScMB_c::InitResources() {
    // The main display mode off (nothing reads the mode it had).
    io_write(kMainDispcnt, io_read(kMainDispcnt, 4) & ~0x00030000u, 4);
    io_write(kSubDispcnt, io_read(kSubDispcnt, 4) & ~0x00010000u, 4);
    TextBox_SessionReset(2);
    io_write(0x04000304, io_read(0x04000304, 2) | 0x020E, 2);
    VsSetupDisplay();

    // Clears bits 0, 1 and 6, then sets the new ones: 0x0043 becomes 0x0704. Other bits keep what
    // VsSetupDisplay or earlier code left there, so these writes must come after it.
    io_write(kMainBg1Control, (io_read(kMainBg1Control, 2) & ~0x0040u & ~0x0003u) | 0x704u, 2);
    io_write(kSubBg1Control, (io_read(kSubBg1Control, 2) & ~0x0040u & ~0x0003u) | 0x408u, 2);
    io_write(0x05000000, 0xFFFF, 2);
    io_write(0x05000400, 0xFFFF, 2);
    download_play_sprites_load();
    io_write(0x04000014, 0, 4);
    io_write(0x04001014, 0, 4);
    scene_layers_show(0, 0);
    GX::DisplayOn();
    // The sub engine gets display mode 1 back only now, after its layers, palettes and scroll are
    // set, so the half-finished set-up does not show.
    io_write(kSubDispcnt, (io_read(kSubDispcnt, 4) & ~0x00030000u) | 0x00010000u, 4);

    download_play_owner_publish(this);
    step = 0;
    frames = 0;
    FaderColor_Construct(&fader);
    FaderOps::SetFadeKind(&fader, 0x7FFF);
    Scene::SetFaders(&fader);
    game_frame_step_word() = 1;
    VsAsyncJob(&boot_worker_body, nullptr, 15, nullptr, 4096);
    return 1;
}

s32 dScMB_c::CleanupResources() {
    // Both the owner pointer and the installed fader point into this scene's memory and must be
    // replaced before it goes away.
    download_play_owner_publish(nullptr);
    Scene::SetDefaultFader();
    return 1;
}

s32 dScMB_c::Behavior() {
    // Steps chain within one call: once the first job is done, step 1 moves to 4, which starts the
    // archive job, and step 5 is polled at once. The :: is needed because the member step hides
    // the function.
    while (::step(this) && this->step < 8) {
    }
    if (this->step < 8) ++frames;
    return 1;
}
