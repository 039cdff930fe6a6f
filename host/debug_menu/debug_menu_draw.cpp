// The debug menu's picture: the sixteen row texts, the darkened panel and the
// header, drawn over the picture in the menu font.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hal/level/level_boot.h"
#include "hal/level/level_diagnostics.h"
#include "hal/savestate/savestate.h"
#include "host/debug_menu/debug_menu.h"
#include "host/debug_menu/debug_menu_services.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/input/host_input.h"
#include "host/frame/world/host_camera.h"
#include "host/settings/settings.h"
#include "host/startup/playlog.h"
#include "frontend/menu/menu_canvas.h"
#include "render/input/binding_names.h"
#include "render/input/pad_backend.h"
#include "render/input/pad_learn.h"
#include "render/picture/picture_geometry.h"
#include "render/window/window.h"
#include "src/versus/vs_mode.h"

namespace {

constexpr const char* kCharacterNames[4] = {"Pello", "Garro", "Brusk", "Dinnet"};
constexpr u32 kHeaderColour = 0xFF80C0FFu, kSelectedColour = 0xFFFFE060u, kRowColour = 0xFFB0B0B0u;

// A negative level_current() means that no level is loaded, and the row texts switch to their
// reduced forms on this test.
bool level_loaded() { return level_current() >= 0; }

const char* mounted_text(int level) { return level_is_mounted(level) ? "MOUNTED" : "not mounted"; }

// The result is either the level table's own name or the caller's buffer, so the buffer must live
// as long as the label is used. A level 7 without a name gives "(level 7)".
const char* level_label(int level, char* buffer, int size) {
    if (const char* name = DebugMenu_LevelName(level)) return name;
    std::snprintf(buffer, size, "(level %d)", level);
    return buffer;
}

void level_row_text(const DebugMenuState& m, char* out, int size) {
    const int rows = debug_level_select_row_count();
    int entrance = 0;
    const int level = debug_level_select_row(m.levelRow, &entrance);
    // Negative values from the table mark rows that lead somewhere other than a level. They must
    // leave here, because the name, overlay and mounted lookups below expect a real level number.
    if (level < 0) {
        if (level == -1 || level == -2)
            std::snprintf(out, size, "level select  row %2d/%d  %s", m.levelRow, rows,
                          level == -1 ? "back to file select" : "minigame menu");
        else
            std::snprintf(out, size, "level select  row %2d/%d  scene sentinel %d", m.levelRow, rows, level);
        return;
    }
    char name[32];
    const char* label = level_label(level, name, sizeof name);
    // With no level loaded, the entrance and overlay number are left out and the row says instead
    // whether enter will restart into the level.
    if (!level_loaded())
        std::snprintf(out, size, "level select  row %2d/%d  %2d %s  %s", m.levelRow, rows, level, label,
                      level_is_mounted(level) ? "enter restarts" : "NOT MOUNTED");
    else
        std::snprintf(out, size, "level select  row %2d/%d  %2d %s  ent %d ov%03d %s", m.levelRow, rows, level, label,
                      entrance, rom_level_overlay_number(level), mounted_text(level));
}

void minigame_row_text(const DebugMenuState& m, char* out, int size) {
    int runnable = 0;
    const int* order = DebugMenu_BuildMinigameOrder(&runnable);
    // The index is used unchecked, so m.minigame has to stay within 0..29.
    const int scene = order[m.minigame];
    const bool wired = m.minigame < runnable;
    // The position counts within the entry's own group, since the order lists the runnable
    // minigames first. With 12 runnable, index 4 reads "5 of 12", while index 14 is not wired and
    // reads 14 - 12 + 1 = 3 of 30 - 12 = 18.
    const int position = wired ? m.minigame + 1 : m.minigame - runnable + 1;
    const int group = wired ? runnable : kDebugMenuMinigames - runnable;
    std::snprintf(out, size, "minigame          %d %-21s %2d of %-2d  %s", scene, debug_menu_minigame_name(scene),
                  position, group, wired ? "enter restarts, stacked" : "not wired yet");
}

void pad_row_text(char* out, int size) {
    const int step = pad_layout_learn_step();
    // A running learn session takes over the row before the pad is queried, so its step stays
    // visible even if no live pad answers.
    if (step > 0) {
        std::snprintf(out, size, "pad layout        learning, step %d of %d   (esc cancels, backspace skips)", step,
                      kPadLearnSteps);
        return;
    }
    PadRaw raw{};
    if (!pad_raw_state(&raw) || !raw.live) {
        std::snprintf(out, size, "pad layout        needs a DirectInput pad (XInput pads are already right)");
        return;
    }
    // The name is cut at 24 characters so that the ids and the learned state still fit: with
    // four-digit ids the longest line is 86 characters, under the 96 limit. An empty name is shown
    // as "controller".
    std::snprintf(out, size, "pad layout        %.24s %04x:%04x %s   enter to learn", raw.name[0] ? raw.name : "controller",
                  static_cast<unsigned>(raw.vendor_id), static_cast<unsigned>(raw.product_id),
                  raw.learned ? "(learned)" : "(built-in guess)");
}

}  // namespace

void debug_menu_row_text(int k, char* out, int size) {
    if (!out || size <= 0) return;
    // The cap leaves room for 96 characters and the terminator even when the caller's buffer is
    // larger; snprintf cuts whatever is longer.
    size = std::min(size, kDebugMenuRowChars + 1);
    const DebugMenuState& m = debug_menu_state();
    // These three rows are answered before the switch, so their cases below can rely on a loaded
    // level.
    if (!level_loaded() && (k == kRowWarp || k == kRowExitCourse || k == kRowCharacter)) {
        static const char* const scene_texts[3] = {"warp to entrance  (level only)", "exit course       (level only)",
                                                   "character         (level only)"};
        std::snprintf(out, size, "%s", scene_texts[k == kRowWarp ? 0 : k == kRowExitCourse ? 1 : 2]);
        return;
    }
    // Two buffers, because both binding names go into one snprintf call and a shared one could end
    // up holding only the later name.
    char a[32], b[32];
    switch (k) {
        case kRowWarp: {
            s32 x = 0, y = 0, z = 0, yaw = 0;
            const int count = level_entrance_count();
            // The count is tested first, so no record is looked up in an empty entrance list. A
            // failed lookup also shows "none loaded". The yaw is fetched only because the call
            // returns it; the row does not print it.
            if (count > 0 && level_entrance_record(m.entrance, &x, &y, &z, &yaw))
                std::snprintf(out, size, "warp to entrance  %d of %d   (%d %d %d)", m.entrance, count, x, y, z);
            else
                std::snprintf(out, size, "warp to entrance  none loaded");
            break;
        }
        case kRowLevel: level_row_text(m, out, size); break;
        case kRowMinigame: minigame_row_text(m, out, size); break;
        case kRowVsMap: {
            const int level = vs_map_level(m.vsMap);
            std::snprintf(out, size, "vs map            %d of 4   level %2d ov%03d %s", m.vsMap, level,
                          rom_level_overlay_number(level), level_is_mounted(level) ? "enter starts VS" : "NOT MOUNTED");
            break;
        }
        case kRowVsMode: std::snprintf(out, size, "vs mode           star battle (the ROM's only mode)   enter starts VS"); break;
        case kRowExitCourse:
            std::snprintf(out, size, "exit course       ExitLevel() -> level 1 entrance 13   (here: level %d)", level_current());
            break;
        case kRowCharacter:
            // The mask keeps the index inside the four names. The hint appears only while the
            // chosen character differs from the applied one: choice 2 with 0 applied reads "Brusk
            // enter to switch".
            std::snprintf(out, size, "character         %s%s", kCharacterNames[m.character & 3],
                          m.character != m.appliedCharacter ? "   enter to switch" : "");
            break;
        case kRowFakeSnap:
            std::snprintf(out, size, "fake snap         %s", m.fakeSnap ? "ON (collider owner set at boot)" : "off");
            break;
        case kRowStats: std::snprintf(out, size, "stats overlay     %s", m.statsOverlay ? "on" : "off"); break;
        case kRowCamera: std::snprintf(out, size, "camera            %s", camera_mode_name(m.cameraMode)); break;
        case kRowRunMode: {
            static const char* const modes[3] = {"button   (hold it to run)", "analog   (how far the stick is pushed)",
                                                 "auto     (always running, no button)"};
            // The array follows the numbering of host_run_mode_apply: 0 button, 1 analog, 2 auto.
            std::snprintf(out, size, "run mode          %s", modes[m.runMode % 3]);
            break;
        }
        case kRowRebindRun:
            if (run_capture_armed())
                std::snprintf(out, size, "rebind run        press the new key or pad button (esc cancels)");
            else
                std::snprintf(out, size, "rebind run        %s / %s   enter to rebind",
                              binding_key_name(settings_run_button_key(), a, sizeof a),
                              binding_pad_name(static_cast<unsigned>(settings_run_button_pad()), b, sizeof b));
            break;
        case kRowPadLayout: pad_row_text(out, size); break;
        case kRowRecorder: std::snprintf(out, size, "recorder          %s", playlog_name()); break;
        case kRowSaveState:
            if (cutscene_running())
                std::snprintf(out, size, "save state        F8   (not during cutscenes)");
            else
                std::snprintf(out, size, "save state        F8   %s%s",
                              savestate_exists() ? "(slot in use, overwrite)" : "(slot empty)",
                              savestate_disk_enabled() ? " to disk" : " this run only");
            break;
        case kRowLoadState:
            // The slot in memory is tested before the disk, so when both hold a state the row
            // offers the slot.
            std::snprintf(out, size, "load state        F9   %s",
                          savestate_exists()        ? "(restore slot)"
                          : savestate_disk_exists() ? "(load from disk)"
                                                    : "(no state saved)");
            break;
        // An unknown row number yields an empty string; the size check at the top guarantees room
        // for the terminator.
        default: out[0] = '\0'; break;
    }
}

// Formats all rows before drawing anything, because the longest one decides the panel's width and
// so its left edge. A null picture or a non-positive dimension draws nothing.
void debug_menu_draw_sized(u32* picture, int stride, int width, int height) {
    if (!picture || stride <= 0 || width <= 0 || height <= 0) return;
    char rows[kDebugMenuRows][kDebugMenuRowChars + 1];
    int widest = 0;
    for (int k = 0; k < kDebugMenuRows; ++k) {
        debug_menu_row_text(k, rows[k], sizeof rows[k]);
        widest = std::max(widest, static_cast<int>(std::strlen(rows[k])));
    }
    // Integer text scale, rounded to the nearest multiple of 384 lines and held to 1..4: height
    // 384 gives 576 / 384 = 1, 576 gives 2, 1080 gives 1272 / 384 = 3.
    const int s = std::clamp((height + 192) / 384, 1, 4);
    // A character takes 6 pixels per scale step, and 498 is the 83-character header at that width,
    // so changing the header text means changing this number. The extra 18 covers the 12-pixel row
    // indent plus one character.
    const int panel_w = std::max(498 * s, widest * 6 * s) + 18 * s;
    // A panel wider than the picture would get a negative left edge; it starts at 2 instead and
    // runs over on the right, so the row beginnings stay readable.
    const int panel_x = std::max(2, (width - panel_w) / 2);
    // The height of 180 is 20 for the header plus 16 rows of 10, so it must grow with
    // kDebugMenuRows.
    const int panel_y = (height - 180 * s) / 2;
    // The rectangle is dimmed twice for a darker ground, and before any text, which would
    // otherwise be dimmed too. Its 4-pixel margin does not scale.
    for (int i = 0; i < 2; ++i)
        picture_dim_rect(picture, stride, width, height, panel_x - 4, panel_y - 4, panel_w + 8, 180 * s + 8);
    menu_font_draw_text(picture, stride, panel_x, panel_y,
                        "DEBUG MENU   Esc/F5/BACK/B close   WASD or arrows or d-pad move   enter/right/A act",
                        kHeaderColour, s);
    const int selected = debug_menu_state().row;
    for (int k = 0; k < kDebugMenuRows; ++k) {
        // At scale 2, row 3 lies (20 + 30) * 2 = 100 pixels below the panel's top.
        const int y = panel_y + (20 + 10 * k) * s;
        // The marker sits in the 12-pixel indent, so selecting a row does not shift its text.
        if (k == selected) menu_font_draw_text(picture, stride, panel_x, y, ">", kSelectedColour, s);
        menu_font_draw_text(picture, stride, panel_x + 12 * s, y, rows[k], k == selected ? kSelectedColour : kRowColour, s);
    }
}

void debug_menu_draw(u32* picture, int stride) { debug_menu_draw_sized(picture, stride, picture_width, picture_height); }
