// Quit to the title: the game asked for its title scene (a save-and-quit, a
// pause menu's quit row, or a scene's own menu such as the game over's, whose
// frames run inside the level path); the host answers by ending this session
// once the game's own fade covers the picture and starting the program again
// at its front door.
#include <cstdio>

#include "hal/level/level_boot.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/quit_message.h"
#include "host/startup/session.h"
#include "host/settings/env_switch.h"
#include "host/startup/session_services.h"
#include "src/scenes/title_scene.h"

namespace {

constexpr int kFadeCeilingFrames = 90;

bool g_ending = false;
bool g_requested = false;
int g_request_frame = 0;

}  // namespace

int quit_to_title(int frame) {
    if (g_ending) return 1;
    if (scene_pending_id() != kTitleScene) return 0;
    if (!g_requested) {
        g_requested = true;
        g_request_frame = frame;
        std::fprintf(stderr,
                     "[quit] f%d the ROM asked for scene 1 (the title): the level-clear menu's Save and Quit row or one of the pause menu's quit rows. The save, if the row saves, is already written.\n",
                     frame);
    }
    int level = 0, direction = 0;
    const bool fading = ReadMasterBrightness(&level, &direction) != 0;
    const bool covered = fading && level >= 16;
    const int waited = frame - g_request_frame;
    if (!covered && waited < kFadeCeilingFrames) {
        if (waited % 10 == 0)
            std::fprintf(stderr, "[quit] f%d waiting for the ROM's fade to cover (evy %d of 16, %d frames)\n", frame,
                         fading ? level : 0, waited);
        return 0;
    }
    g_ending = true;
    std::fprintf(stderr, "[quit] f%d the fade has %s (evy %d after %d frames): ending this session\n", frame,
                 covered ? "covered" : "NOT covered, ceiling reached", fading ? level : 0, waited);
    pending_scene_release("the front-end request is being answered by ending this session");

    if (long frames = switch_number("VORNAX_WINDOW_SELFTEST"); frames != 0) {
        std::fprintf(stderr, "[quit] no successor: this run is a %d-frame selftest, which has no window to hand over\n",
                     static_cast<int>(frames));
    } else if (relaunch_self(-1, -1)) {
        std::fprintf(stderr, "[quit] started the game again at its front door (the title), this process is quitting\n");
    } else {
        std::fprintf(stderr,
                     "[quit] could not start the front door (win32 %lu): quitting anyway, which lands the player back in the launcher\n",
                     relaunch_last_error());
    }
    std::fflush(stderr);
    post_quit_message();
    return 1;
}
