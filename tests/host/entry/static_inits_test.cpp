// The static initialisers as the program runs them at its own start-up, in a
// test program linked as vornax_synthetic is (the core, the stand-ins, the
// synthetic set's tables and the entry's static objects, all of host/entry but
// main): the host's initialisers that run before main, row by row, each by
// what it leaves behind; then start-up itself on the demo cartridge, up to a
// scene this build does not host, and the cartridge's own initialisers that
// its constructor walk ran, each by the words it writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "hal/cartridge/card.h"
#include "hal/cartridge/load_file.h"
#include "qvo/backup/backup_services.h"
#include "qvo/backup/card_state.h"
#include "hal/memory/hosted_tables.h"
#include "hal/threads/boot2_thread.h"
#include "hal/threads/irq.h"
#include "host/startup/startup.h"
#include "hosting/init/init_services.h"
#include "hosting/init/layout_proofs.h"
#include "hosting/models/model_services.h"
#include "hosting/seats/fader_seats.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "platform/low_stack.h"
#include "src/actors/common/question_block.h"
#include "src/actors/courses/cave_module_files.h"
#include "src/actors/courses/course1_unit_b.h"
#include "src/actors/courses/desert_units.h"
#include "src/actors/courses/key.h"
#include "src/actors/courses/lava_course.h"
#include "src/actors/courses/owl_unit.h"
#include "src/actors/courses/pirate_bay.h"
#include "src/actors/courses/pyramid_interior.h"
#include "src/actors/courses/snow_slide.h"
#include "src/actors/courses/water_city.h"
#include "src/collision/bg_check.h"
#include "src/fader/fader.h"
#include "src/fader/wipe.h"
#include "src/files/shared_file.h"
#include "src/framework/process_list.h"
#include "src/framework/static_words.h"
#include "src/g3d/g3.h"
#include "tests/support/demo_road.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

namespace {

bool console_address(u32 word) { return word >= 0x01FF0000u && word <= 0x023FFFFFu; }

// Every word of a seat holds a host entry point.
template <class SeatT> bool seated(const SeatT& seat, int words) {
    const u32* w = reinterpret_cast<const u32*>(&seat);
    for (int i = 0; i < words; ++i)
        if (w[i] == 0 || console_address(w[i])) return false;
    return true;
}

struct Row {
    const char* what;
    std::function<bool()> holds;
};

// The host's initialisers before main, in their order, by what each leaves.
std::vector<Row> pre_main_rows() {
    return {
        {"2: the console threads are booted: the main thread's record is the current one",
         [] { return thread_host_current() != nullptr; }},
        {"3: the thread manager's layout proof passes", [] { return layout_proof_thread_manager() == 0; }},
        {"4: the seven host fader-wipe objects are constructed on their seat",
         [] {
             for (int i = 0; i < kStageWipes; ++i) {
                 const HalFaderWipe* w = stage_wipe(i);
                 if (!w || reinterpret_cast<const Fader*>(w)->seat != hal_fader_wipe_seat().address()) return false;
             }
             return true;
         }},
        {"5, 7: the wipe record is constructed on the wipe class's seated table",
         [] { return global_wipe()->seat == wipe_seat().address() && seated(wipe_seat(), 12); }},
        {"6: the card file system's thirteen archive rows are seeded, no slot on demand",
         [] {
             const FsArchiveSlot& first = fs_archive_slots[0];
             const FsArchiveSlot& last = fs_archive_slots[FS_ARCHIVE_SLOTS - 1];
             return first.first == 0x8000 && first.end == 0x80C6 && first.path.get() &&
                    std::string(first.path.get()) == "/ARCHIVE/arc0.narc" && last.first == 0xB000 && last.end == 0xB010 &&
                    fs_on_demand_slot == -1;
         }},
        {"8: the sound command pool's layout proof passes", [] { return layout_proof_sound_pool() == 0; }},
        {"9: the interrupt hooks are installed", [] { return irq_hooks().enter && irq_hooks().leave; }},
        {"10: the collision world's base table holds host words in its dispatched slots",
         [] {
             const CollisionWorldSeat& t = collision_world_table();
             for (int slot : {0, 1, 2, 6, 7, 8, 9, 10, 11, 12})
                 if (t.word[slot] == 0 || console_address(t.word[slot])) return false;
             return true;
         }},
        {"11: the card library's work block holds its first contents and its layout proof passes",
         [] {
             const CardState* state = card_state();
             return state->command.get() == &card_command_buffer && state->lock_owner == kCardLockFree &&
                    state->dma_channel == -1 && state->worker_priority == 4 && layout_proof_card_work() == 0;
         }},
        {"12: the modelled second processor is attached", [] { return ipc_model_attach(&kHostArm7); }},
        {"13: every interrupt entry is seated; timers 3-6 and DMA 8-11 on their completion stubs",
         [] {
             Fn32<IrqHandler>* t = irq_table();
             for (int bit = 0; bit < 22; ++bit)
                 if (!t[bit]) return false;
             using Stub = void();
             Stub* const stubs[8] = {irq_completion_stub_0, irq_completion_stub_1, irq_completion_stub_2,
                                     irq_completion_stub_3, irq_completion_stub_4, irq_completion_stub_5,
                                     irq_completion_stub_6, irq_completion_stub_7};
             for (int i = 0; i < 4; ++i)
                 if (t[8 + i].raw != Fn32<IrqHandler>(stubs[i]).raw || t[3 + i].raw != Fn32<IrqHandler>(stubs[4 + i]).raw)
                     return false;
             return true;
         }},
        {"15: the fader tables are seated, no zero word among them",
         [] { return fader_seat_done() && fader_seat_zero_words() == 0; }},
        {"16: the wireless band's layout proof passes", [] { return layout_proof_wireless_band() == 0; }},
        {"17: the Clipper's and the ShadowModel's deleting destructors are the traced ones",
         [] {
             return clipper_image_table()[1] != 0 && !console_address(clipper_image_table()[1]) &&
                    image_model_table(ModelTable::ShadowModel).word[1] != 0;
         }},
        {"19: the card's two register hooks are registered",
         [] {
             const IoHook* romctrl = io_hook_find(CARD_ROMCTRL);
             const IoHook* data = io_hook_find(CARD_DATA);
             return romctrl && romctrl->read == card_romctrl_read_hook && data && data->read == card_data_read_hook;
         }},
    };
}

TEST(StaticInits, EveryHostInitialiserBeforeMainLeavesItsEffect) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        for (const Row& row : pre_main_rows()) c.expect(row.holds(), row.what);
    });
}

// What the walk leaves registered on the game's chain: the Clipper, the line
// checker and the small globals.
constexpr int kRegistered = 1 + 1 + kStaticWordsRegistered;
// What the scene registration adds after it: the versus entry's seat runs its
// overlay's initialisers, which register the lineup's 23 file references, and
// the actor overlays' mount ends with the water city module's once block, whose
// initialisers register its file references.
constexpr int kVersusFileReferences = 23;
constexpr int kWaterCityFileReferences = static_cast<int>(kWaterCityFileCount);
// The course modules' once blocks that run there too (the desert boss module at
// its overlay's mount, the others from their rows' seat builders at the
// registration pass), each with the file references of its own list: the
// desert units', the pirate bay's two modules', the snow slide's, the lava
// course's, the pyramid interior's second unit's, the haunted chair's one, and
// the squasher's and the pyramid top's two each; the key module's, the owl's
// and the cave module's (its units' static initialisers); the item block
// module's own; and the first course's platforms', a model and a collision
// file for each of their ten variants.
constexpr int kCourseModuleFileReferences =
    static_cast<int>(kOv066FileCount + kOv092FileCount + kOv096FileCount + kOv016FileCount + kOv017FileCount +
                     kOv019FileCount + kOv022FileCount + kOv025bFileCount + kOv089FileCount + kOv094FileCount +
                     kCaveModuleFileCount + kQbOwnFiles) +
    1 + 2 + 2 + static_cast<int>(2 * (kLoopingPlatformVariants + kSlidingPlatformVariants));

int chain_length() {
    int n = 0;
    for (u32 link = game_dtor_chain_head(); link != 0 && n < 4096; ++n)
        link = *reinterpret_cast<const u32*>(static_cast<std::uintptr_t>(link));
    return n;
}

// The cartridge's initialisers that write words other than zero (those that
// only clear a zeroed image are proved by the walk over spoiled words,
// tests/hosting/init/integration), and the game units' initialisers that make
// something at start-up.
std::vector<Row> cartridge_rows() {
    return {
        {"02074dc4: its flag", [] { return static_words().flag_02074dc4 == 1; }},
        {"02074e44: its flag", [] { return static_words().flag_02074e44 == 1; }},
        {"02074e84: the static Clipper (3640, 4096, 20480000) with its side planes",
         [] {
             const Frustum& f = global_frustum();
             return f.angle == 3640 && f.near == 4096 && f.far == 20480000 && f.left.x < 0 && f.right.x > 0 &&
                    clipper_image_table()[0] != 0;
         }},
        {"02074edc: the two fader globals",
         [] { return default_fader()->seat != 0 && reset_fader()->seat != 0; }},
        {"02074fb8: its table pointer",
         [] {
             const StaticWords& w = static_words();
             return w.table_02074fb8 == static_cast<u32>(reinterpret_cast<std::uintptr_t>(w.rows_02074fb8));
         }},
        {"0207501c: the line collision checker", [] { return shared_line_checker().seat != 0; }},
        {"02075054: its two words", [] { return static_words().pair_02075054[1] == 0x00010001u; }},
        {"02075154: the process lists seated",
         [] {
             return ProcessManager::CleanupList()->step.raw == process_seated_step(kWalkCleanup) &&
                    ProcessManager::CreateList()->step.raw == process_seated_step(kWalkCreate) &&
                    ProcessManager::BehaviorList()->step.raw == process_seated_step(kWalkBehavior) &&
                    ProcessManager::RenderList()->step.raw == process_seated_step(kWalkRender) &&
                    ProcessManager::SceneTree()->step.raw == process_seated_step(kWalkTree);
         }},
        {"game unit 0: the two shared block models' handles",
         [] { return shared_block_models_built() && shared_block_model_handle(1)->file_id == 32793; }},
        {"game unit 1: the grey-level table", [] { return grey_level_table()[31] == 0x7FFF; }},
        {"the registered globals joined the game's chain",
         [] {
             return chain_length() ==
                    kRegistered + kVersusFileReferences + kWaterCityFileReferences + kCourseModuleFileReferences;
         }},
    };
}

TEST(StaticInits, StartUpRunsEveryCartridgeInitialiser) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // Nothing of the cartridge's initialisers has run before start-up.
        c.expect(static_words().flag_02074dc4 == 0 && chain_length() == 0, "before start-up: nothing ran");
        c.expect(!shared_block_models_built() && grey_level_table()[31] == 0, "before start-up: no game unit ran");
        TempDir dir;
        place_demo_cartridge(dir);
        c.expect(chdir(dir.path().c_str()) == 0, "the run's own folder");
        use_demo_folder_in_process(dir);
        env_set("VORNAX_NO_PLAYLOG", "1");
        // A scene no row hosts: start-up ends at the scene boot, after the
        // constructor walk and before any frame.
        env_set("VORNAX_SCENE", "450");
        env_set("VORNAX_SCENE_FRAMES", "1");
        env_unset("DISPLAY");
        env_unset("WAYLAND_DISPLAY");
        StderrCapture err;
        const int code = run_on_low_stack(64ul << 20, [](void*) { return vornax_main(); }, nullptr);
        const std::string text = err.text();
        c.eq(code, 2, "the scene boot refuses scene 450");
        c.contains(text,
                   "[ctor] func_02072f94 walked 23 words at 02086b60 (the ROM's own runner): 22 ran as ROM bodies, 1 as "
                   "faces; __sinit_02073e6c hits 1, __sinit_02074f80 hits 1; dtor chain on data_020aa3f0 0 -> " +
                       std::to_string(kRegistered) + "\n",
                   "the walk's line");
        c.contains(text, "  [ctor] camera-state fill check PASS", "02073a24: the camera-state table's fill");
        c.contains(text, "  [ctor] fader vtable seat check PASS", "the fader tables live at the walk");
        for (const Row& row : cartridge_rows()) c.expect(row.holds(), row.what);
    });
}

}  // namespace
