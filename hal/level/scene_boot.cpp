// The scene boot: one chosen scene started in an otherwise empty world (no
// Stage) for a scene run, and the end-of-run report with its pictures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hal/level/level_boot.h"
#include "hal/level/level_services.h"
#include "hal/level/scene_boot.h"
#include "hal/sdat/sound.h"
#include "render/picture/picture_geometry.h"
#include "hal/threads/irq.h"
#include "hosting/overlays/overlay_services.h"
#include "hosting/romdata/game_data.h"
#include "host/settings/env_switch.h"
#include "host/startup/startup_error.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "render/capture/bitmap_writer.h"
#include "render/window/dual_screen_layout.h"
#include "src/framework/framework.h"
#include "host/frame/world/world_render.h"
#include "render/twod/screen_compose.h"

namespace {

// Filled once per boot by scene_boot from the environment, then read by the report and by the two
// flag accessors. The defaults stand until that happens.
struct RunSettings {
    bool no_render = false;
    bool trace = false;
    std::string bmp;
    std::string bmp_stacked;
    int sublevel = 6;
} g_run;

// Stays -1 until scene_boot sets it. The refusal lines and the end-of-run report take their scene
// number from here instead of a parameter.
int g_scene = -1;

// Both ends are included. Scene 360, download play, lies just outside, so the presentation rule
// treats it as an ordinary scene.
bool mg_scene(int scene) { return scene >= 361 && scene <= 390; }

// The end of a scene run whose scene did not come up: its line (on the play log
// and on the terminal) and code 3, a refusal told, not a silent exit.
int scene_not_spawned() {
    char line[64];
    std::snprintf(line, sizeof line, "scene %d did not spawn\n", g_scene);
    startup_error_line(line);
    return startup_refusal(3);
}

// The end of a scene run whose scene the game's data has no profile record
// for: the data is the user's, so its one line and code 2.
int scene_record_missing(const HostedScene& row) {
    char line[256];
    std::snprintf(line, sizeof line, "[scene] scene %u (%s) is not in this game's data: it holds no %s record; not starting it\n",
                  row.id, row.name, hosted_scene_profile_name(row).c_str());
    startup_error_line(line);
    return startup_refusal(2);
}

// The scene id a profile record says, at +4.
u16 record_scene_id(const SpawnInfo* record) {
    u16 id = 0;
    // Copying the two bytes avoids depending on the alignment of the record or on the fields of
    // SpawnInfo. The record must not be null; scene_boot checks that before calling.
    std::memcpy(&id, reinterpret_cast<const u8*>(record) + 4, sizeof id);
    return id;
}

// The end of a scene run whose record in the game's data is another scene's:
// damaged data, the user's, so its one line and code 2.
int scene_record_wrong(const HostedScene& row, u16 says) {
    char line[256];
    std::snprintf(line, sizeof line, "[scene] scene %u (%s): this game's data's %s record is of scene %u; not starting it\n",
                  row.id, row.name, hosted_scene_profile_name(row).c_str(), says);
    startup_error_line(line);
    return startup_refusal(2);
}

// The end of a scene run whose scene no row of the table hosts: the number is
// the user's (VORNAX_SCENE), so one line naming it with the scenes this build
// hosts, and code 2.
int scene_not_hosted() {
    std::string line = "[scene] ";
    // The number can be set without this variable, since a default title boot has none; the line
    // then gives the scene number alone.
    if (const char* given = env_get("VORNAX_SCENE")) line += std::string("VORNAX_SCENE=") + given + ": ";
    line += "scene " + std::to_string(g_scene) + " is not a hosted scene. Hosted:";
    // The table ends at a row with a null name. A row whose id has no entry in the game's profile
    // table is left out, so the list shows what this game data can really start.
    for (const HostedScene* r = hosted_scenes(); r->name; ++r)
        if (scene_is_hosted(r->id)) line += " " + std::to_string(r->id) + " (" + r->name + ")";
    line += " -- not starting it\n";
    startup_error_line(line.c_str());
    return startup_refusal(2);
}

// The row's u16 id is widened to int for the comparison, so -1 matches no row, not even one with
// id 65535. Callers must handle the null result.
const HostedScene* row_of(int id) {
    for (const HostedScene* row = hosted_scenes(); row->name; ++row)
        if (row->id == id) return row;
    return nullptr;
}

// The stacked picture of both screens and engine B's own raster beside it.
void stacked_picture_report(const std::string& path) {
    const bool layout_on = dual_screen_layout() != 0;
    // Composition is tried only with the layout on, so a null image has two causes: the layout is
    // off, or the composer returned nothing. The message below words the two apart.
    const u32* image = layout_on ? stacked_image_compose(static_cast<const u32*>(host_picture())) : nullptr;
    if (!image) {
        std::fprintf(stderr,
                     "  [scene] VORNAX_SCENE_BMP_STACKED asked for %s but the stacked layout is %s and the bottom screen %s scanned out; nothing written\n",
                     path.c_str(), layout_on ? "on" : "off", layout_on ? "may not be" : "was never");
        return;
    }
    std::string sub = path;
    const std::size_t dot = sub.rfind('.');
    const std::size_t slash = sub.find_last_of("/\\");
    // A dot counts as the start of the extension only when it follows the last slash. "shot.bmp"
    // becomes "shot_subB.bmp", while "out.d/shot" becomes "out.d/shot_subB" and the folder name
    // stays whole.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        sub += "_subB";
    else
        sub.insert(dot, "_subB");
    if (sub_picture_write_bmp(sub.c_str()))
        std::fprintf(stderr, "[scene] wrote %s, %dx%d: engine B's own raster, whichever screen it is driving\n", sub.c_str(),
                     256, 192);
    const ScreenLayout& l = screen_layout_get();
    if (!bmp_write_file(path.c_str(), image, l.image_width, l.image_height)) {
        std::fprintf(stderr, "[scene] could not write %s\n", path.c_str());
        return;
    }
    // The rows between the end of the first screen's height and the band, held at zero so the line
    // cannot print a negative count. With a screen height of 192 and a band at row 200 it gives 8;
    // with the band at 192 or less it gives 0.
    const int headroom = l.band_y - l.screen_height > 0 ? l.band_y - l.screen_height : 0;
    std::fprintf(stderr,
                 "[scene] wrote %s, %dx%d: the top screen over the bottom screen, each %dx%d, with %d row(s) of headroom above and %d row(s) of %s between them\n",
                 path.c_str(), l.image_width, l.image_height, l.screen_width, l.screen_height, headroom, l.band_height,
                 l.game_gap ? "the world's own rows, drawn by the top engine at its shifted submission," : "the gap band");
}

void slot_line(const char* name, const SceneSlotCounters& c) {
    std::fprintf(stderr, "[scene] %s slot hits: init %u, behavior %u, render %u, cleanup %u, pending-destroy %u%s\n", name,
                 c.init, c.behavior, c.render, c.cleanup, c.pending_destroy,
                 c.render_noop ? "  [RENDER SLOT NO-OP'd: VORNAX_SCENE_SLOT9=0]" : "");
}

}  // namespace

// Means something only after scene_boot has read the settings; before that it is false, as is the
// trace flag.
bool scene_run_no_render() { return g_run.no_render; }
bool scene_run_trace() { return g_run.trace; }

// Works once per process. The function is public and scene_boot calls it too, so whichever call
// comes first makes the proposal and later ones return without changing it. It reads the scene
// number from the environment, not from g_scene, and so can run before scene_boot.
void scene_presentation_propose() {
    static bool done = false;
    if (done) return;
    done = true;
    const int scene = scene_index_from_env();
    const char* wide_v = env_get("VORNAX_MG_WIDE");
    // Only the first character is tested: "0" and "01" both mean off, "1" and "yes" both mean on.
    const bool wide = wide_v && wide_v[0] != '0';
    // A level boot (-1) always gets the inset. Scene 1 and scenes 361 to 390 are always stacked.
    // Any other scene is inset unless the picture is wide and VORNAX_MG_WIDE is off, in which case
    // it is stacked.
    const bool inset = scene < 0 || (!mg_scene(scene) && scene != 1 && (!picture_is_wide || wide));
    // Without VORNAX_MG_WIDE every scene run keeps 4:3, stacked or inset; a level boot does not.
    // With it on, nothing keeps 4:3. So scene 365 with the variable unset is stacked at 4:3, and
    // scene -1 is inset and not held to 4:3.
    const bool keep_4_3 = inset ? (!wide && scene >= 0) : !wide;
    presentation_propose(!inset, keep_4_3);
    // The field is named as the picture geometry now holds it.
    std::fprintf(stderr, "[scene] presentation: the %s field, layout proposal %s (scene %d)\n",
                 ppu_qv_aspect() ? "QV's own 4:3, centred" : "wide",
                 inset ? "corner inset panel" : "STACKED, both QV screens full size", scene);
}

namespace {

// The graphics block of scene 360 (download play): null when the game's data
// lacks it or it is shorter than its table word.
void* download_play_graphics_block() { return data_binding<u8>("download_play.graphics_block"); }

// The block's four-slot table, or null when its word does not point at four
// words of the game's data.
const u32* graphics_block_table(void* block) {
    // The block's first word is a 32-bit pointer to the table. The block itself must not be null.
    const u32* table = *static_cast<P32<u32>*>(block);
    const GameDataSpan span = game_data_span(table);
    // Sixteen bytes are four u32 words. A table that starts 12 bytes before the end of its span is
    // rejected, because reading slot 3 would run past the data.
    return span.begin && span.end - reinterpret_cast<const u8*>(table) >= 16 ? table : nullptr;
}

}  // namespace

// The order matters: the settings come first because later steps read g_scene and g_run, and the
// sublevel, the fader word and the launch parameter are settled before the scene is requested, as
// its creation may read them. A null window means a headless run. Zero means the spawn went
// through; each refusal returns its own code at once.
int scene_boot(void* window, int scale) {
    // Step 1: the download-play scene's graphics block joins the beat.
    static bool gb360 = false;
    // The latch is set before the lookup, so a second boot neither registers the block twice nor
    // searches again for one that was absent.
    if (!gb360) {
        gb360 = true;
        const char* v = env_get("VORNAX_R3H_GB360");
        // Only the exact text "0" turns the registration off; an unset variable leaves it on.
        if (!(v && std::strcmp(v, "0") == 0)) {
            if (void* block = download_play_graphics_block()) {
                // Registration does not depend on the table check below. If the table cannot be
                // read, the block still joins the beat and the log shows four zero words.
                port_beat_register_graph(block);
                const u32* w = graphics_block_table(block);
                std::fprintf(stderr,
                             "  [r3h] scene 360's graphics block registered with the port's beat: data_02094390 at %p, "
                             "vt[0..3]={%08X,%08X,%08X,%08X} (slots 0 and 2 are the ROM's own `return 0`, so the beat now "
                             "skips the display tail the way src/func_02019144.c does)\n",
                             block, w ? w[0] : 0, w ? w[1] : 0, w ? w[2] : 0, w ? w[3] : 0);
            }
        }
    }

    // Step 2: the scene and the run's settings.
    g_scene = scene_index_from_env();
    g_run.no_render = switch_present("VORNAX_SCENE_NO_RENDER");
    g_run.trace = switch_present("VORNAX_SCENE_TRACE");
    // A null pointer must not be assigned to a std::string, so the variable is tested first. The
    // report skips a picture whose path is empty.
    g_run.bmp = env_get("VORNAX_SCENE_BMP") ? env_get("VORNAX_SCENE_BMP") : "";
    g_run.bmp_stacked = env_get("VORNAX_SCENE_BMP_STACKED") ? env_get("VORNAX_SCENE_BMP_STACKED") : "";
    g_run.sublevel = static_cast<int>(switch_number("VORNAX_SCENE_SUBLEVEL", 6));
    // The self-test picks its own file only when the user named none and the run renders, so an
    // explicit VORNAX_SCENE_BMP wins.
    if (!env_present("VORNAX_SCENE_BMP") && !g_run.no_render && switch_present("VORNAX_WINDOW_SELFTEST") &&
        default_title_boot()) {
        g_run.bmp = "ambrel_selftest.bmp";
        std::fprintf(stderr,
                     "[scene] VORNAX_WINDOW_SELFTEST on the default title boot: the last frame goes to %s, which is the file the shipcfg and kit_smoke liveness checks look for\n",
                     g_run.bmp.c_str());
    }

    // Steps 3 and 4.
    scene_presentation_propose();
    hardware_watch("begin");
    irq_ime_default();
    sqrt_selftest();
    // Needs g_scene from step 2. The second argument tells a windowed run from a headless one.
    mg_rng_seed(g_scene, window != nullptr);
    level_scene_root_seat(0);

    // Step 5.
    if (!switch_present("VORNAX_SUB_NO_SCENE_INIT"))
        subscreen_setup(window, scale < 1 ? 1 : scale);
    else
        std::fputs("[sub] VORNAX_SUB_NO_SCENE_INIT=1: scene-path bring-up SKIPPED (the pre-fix behaviour)\n", stderr);
    snd_queue_drain();

    // Step 6: the sublevel.
    const HostedScene* row = row_of(g_scene);
    LevelWords& w = game_level_words();
    if (row && row->sublevel) {
        // Written before the spawn, for a scene marked this way reads the pending level as its
        // sublevel. The mask applies only to the course lookup in the log: 70 is stored as 70, but
        // the course printed is that of level 6.
        w.pending_level = static_cast<s8>(g_run.sublevel);
        std::fprintf(stderr, "[scene] sublevel %d -> course %d\n", g_run.sublevel, GetCourseOfLevel(g_run.sublevel & 63));
    } else {
        std::fprintf(stderr, "[scene] sublevel NOT written (%s does not read data_02092110; 0 relocations from ov007). It holds %d.\n",
                     row ? row->name : hosted_scene_name(g_scene), w.pending_level);
    }

    // Step 7.
    const u32 fader = installed_fader_word();
    installed_fader_word() = 0;
    std::fprintf(stderr, "  [scene] data_0209f5bc reset to 0 (arm9 bss; the ROM's own value before any scene installs a fader), was %p\n",
                 reinterpret_cast<void*>(static_cast<uintptr_t>(fader)));
    mg_music_apply(g_scene);

    // Steps 8 and 9.
    if (!scene_is_hosted(g_scene)) {
        if (row) {
            const SpawnInfo* record = hosted_scene_profile(row->id);
            if (!record) return scene_record_missing(*row);
            if (record_scene_id(record) != row->id) return scene_record_wrong(*row, record_scene_id(record));
        }
        return scene_not_hosted();
    }
    std::fprintf(stderr, "[scene] %d = %s\n", g_scene, hosted_scene_name(g_scene));
    // The log takes the save record from bits 8 to 15 and the name text from bits 16 to 23:
    // 0x00020100 prints record 1 and name text 2. A zero parameter prints no line.
    const u32 param = mg_launch_param(g_scene);
    if (param) std::fprintf(stderr, "[scene] spawn param %08x: save record %u, name text %u\n", param, (param >> 8) & 0xFF,
                            (param >> 16) & 0xFF);
    // The hosted check above admits only ids from 0 to 511, so the cast to u16 loses nothing. The
    // request must be set before SpawnIfNecessary, which acts on it.
    Scene::SetSceneToSpawn(static_cast<u16>(g_scene), param);
    if (!Scene::SpawnIfNecessary()) {
        std::fprintf(stderr, "  [scene] Scene::SpawnIfNecessary declined (pending id %u, latch %u)\n", scene_pending_id(),
                     scene_spawned_latch());
        return scene_not_spawned();
    }
    // Read only after the spawn succeeded. The log lines still allow for a null scene.
    auto* scene = static_cast<fBase_c*>(game_current_scene());
    ProcessTree* tree = ProcessManager::SceneTree();
    // The tree node is a member of the scene object, so comparing its address with the root shows
    // whether this scene heads the tree or something else does.
    ProcessTreeNode* root = tree->root;
    std::fprintf(stderr, "[scene] spawned %p, vptr %p\n", static_cast<void*>(scene),
                 scene ? reinterpret_cast<void*>(static_cast<uintptr_t>(scene->seat)) : nullptr);
    std::fprintf(stderr, "[scene] tree root %p, scene node %p (%s), pending id 0x%x, latch %u\n", static_cast<void*>(root),
                 scene ? static_cast<void*>(&scene->treeNode) : nullptr,
                 scene && root == &scene->treeNode ? "the scene IS the root" : "NOT the root, something else is",
                 scene_pending_id(), scene_spawned_latch());
    return 0;
}

// Relies on the scene number and settings that scene_boot stored, so it belongs after a boot in
// the same process.
int scene_run_report(int frames) {
    title_alloc_probe();
    WatchRow rows[64];
    // A negative result leaves the whole section out, whereas zero still prints the heading with
    // no rows under it. The 64 passed here must match the size of the array.
    const int watched = hardware_watch_rows(rows, 64);
    if (watched >= 0) {
        std::fputs("[t3watch] --- one row per WRITING INSTRUCTION. eip is the instruction AFTER the store (x86 data breakpoints are traps) and the values are POST-store. ---\n",
                   stderr);
        for (int i = 0; i < watched; ++i)
            std::fprintf(stderr, "[t3watch] eip=+0x%08x hits=%u frames=%d..%d val=%08x..%08x\n", rows[i].eip,
                         rows[i].hits, rows[i].first_frame, rows[i].last_frame, rows[i].first_value, rows[i].last_value);
    }
    // A run without rendering has no picture to save, so both files are skipped even if their
    // paths were given.
    if (!g_run.no_render) {
        if (!g_run.bmp.empty()) {
            if (ppu_write_bmp(g_run.bmp.c_str(), static_cast<const u32*>(host_picture())))
                std::fprintf(stderr, "[scene] wrote %s\n", g_run.bmp.c_str());
            else
                std::fprintf(stderr, "[scene] could not write %s\n", g_run.bmp.c_str());
        }
        if (!g_run.bmp_stacked.empty()) {
            const u32 powcnt = static_cast<u32>(io_read(0x04000304, 2));
            // Bit 15 of POWCNT1 puts engine A on the top screen. With 0x820F the upper half is A
            // and the lower B; with 0x020F they change places.
            const bool a_top = powcnt & 0x8000;
            std::fprintf(stderr, "  [scene] stacked capture: POWCNT1 %04x, so the upper half is engine %c and the lower half engine %c\n",
                         powcnt, a_top ? 'A' : 'B', a_top ? 'B' : 'A');
            stacked_picture_report(g_run.bmp_stacked);
        }
    }
    const SceneRunCounters& c = scene_run_counters();
    if (g_scene == 1)
        slot_line("ov007", c.title);
    else
        slot_line("ov003", c.starsel);
    std::fprintf(stderr,
                 "[scene] scene gates: BeforeBehavior asked %u opened %u, BeforeRender asked %u opened %u, AfterBehavior (slot 8, always called once Process is entered) %u\n",
                 c.before_behavior_asked, c.before_behavior_opened, c.before_render_asked, c.before_render_opened,
                 c.after_behavior);
    std::fprintf(stderr, "[gameover] slot hits: init %u, behavior %u, render %u, cleanup %u, pending-destroy %u, d2 %u, d0 %u\n",
                 c.gameover.init, c.gameover.behavior, c.gameover.render, c.gameover.cleanup, c.gameover.pending_destroy,
                 c.gameover.d2, c.gameover.d0);
    // Zeroed first, so a word that the calls below do not fill prints as null and not as stack
    // garbage.
    SceneHostWords dbg{}, over{};
    scene_host_words(2, &dbg);
    scene_host_words(8, &over);
    std::fprintf(stderr,
                 "[dbglvlsel] slot hits: init %u, behavior %u, render %u, cleanup %u, pending-destroy %u, d2 %u, d0 %u  table %p  object+0 after D2 %p\n",
                 c.dbglvlsel.init, c.dbglvlsel.behavior, c.dbglvlsel.render, c.dbglvlsel.cleanup,
                 c.dbglvlsel.pending_destroy, c.dbglvlsel.d2, c.dbglvlsel.d0, dbg.table, dbg.object_after_d2);
    std::fprintf(stderr,
                 "[gameover] host words: table %p  ActorDerived %p  dBase(trap, NOT it) %p  Scene %p  object+0 after D2 %p\n",
                 over.table, over.actor_derived, over.dbase, over.scene, over.object_after_d2);
    // Read once, so the value tested against the sentinel is the one printed.
    const u16 pending = scene_pending_id();
    if (pending == kNoScene)
        std::fputs("[scene] scene request at exit: NONE (data_02092664 == 0x187, the sentinel)\n", stderr);
    else
        std::fprintf(stderr, "[scene] scene request at exit: SCENE %u (data_02092664; nothing pumps it on the scene path, so it is still pending)\n",
                     pending);
    if (c.init_noop) std::fprintf(stderr, "[scene] INIT SLOT NO-OP'd: VORNAX_SCENE_SLOT0=0, %u time(s)\n", c.init_noop);
    if (const u32 n = unmatched_body_entries())
        std::fprintf(stderr, "[scene] unmatched-body traps entered: %u\n", n);
    else
        std::fputs("[scene] unmatched-body traps entered: 0 (none of the 24 trapping sites was reached)\n", stderr);
    irq2_report();
    std::fprintf(stderr, "[scene] %d frames of scene %d (%s), clean\n", frames, g_scene, hosted_scene_name(g_scene));
    std::fflush(stderr);
    return 0;
}
