#include "src/scenes/title_scene.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hal/cartridge/fs_services.h"
#include "host/settings/env_switch.h"
#include "hal/cartridge/load_file.h"
#include "hosting/entries/special_entries.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "hosting/seats/fader_seats.h"
#include "hosting/seats/hosted_scene_services.h"
#include "hosting/seats/seat.h"
#include "qvo/io/io.h"
#include "src/fader/fader.h"
#include "src/framework/fbase.h"
#include "src/framework/graph_callback.h"
#include "src/framework/heap.h"
#include "src/framework/scene_services.h"
#include "src/g3d/g3.h"
#include "src/game_services.h"
#include "src/scenes/file_select.h"
#include "src/scenes/scene_archives.h"
#include "src/scenes/scenes_services.h"
#include "src/sound/sound_entries.h"
#include "src/title/engine_core.h"
#include "src/twod/twod_game.h"
#include "src/twod/vram_banks.h"

namespace {

constexpr u32 kPowerControl = 0x04000304, kSubDispcnt = 0x04001000;
constexpr u16 kWhiteFade = 0x7FFF;
constexpr u16 kVersusEntryScene = 6;

// The versus heap's pointer, kept in the image so that a savestate carries it
// (its record and arena are console memory).
struct TitleSceneWords {
    P32<Heap> versus_heap;
};
VX_IMAGE_BAND_OBJECT(TitleSceneWords, vornax_band_title_scene, 16);
VX_IMAGE_BAND_OBJECT(u32, vx_message_text_base, 16);

u32 graph_returns_one(dScQVNT_c::graphCallback_c*) { return 1; }
void graph_base(dScQVNT_c::graphCallback_c*) {}

void destroy_versus_heap() {
    if (Heap* heap = vornax_band_title_scene.versus_heap) heap->Teardown();
    vornax_band_title_scene.versus_heap = nullptr;
}

// The expanding heap over the console's reserved arena; null (one line) when
// this process does not hold main memory whole.
Heap* create_versus_heap() {
    if (!io_range_held(0) || io_main_memory_in_pieces()) {
        std::fputs("[title] versus heap: the console's main memory is not held whole; no versus heap\n", stderr);
        return nullptr;
    }
    void* arena = reinterpret_cast<void*>(static_cast<std::uintptr_t>(kVersusHeapBegin));
    Heap* heap = ExpandingHeap::CreateInPlace(arena, kVersusHeapBytes);
    if (!heap) std::fputs("[title] versus heap: the arena could not be built; no versus heap\n", stderr);
    return heap;
}

// The versus entry: its archives go into a heap of their own, built once per
// title scene.
void open_versus_entry() {
    if (!vornax_band_title_scene.versus_heap) {
        if (Heap* heap = create_versus_heap()) {
            vornax_band_title_scene.versus_heap = heap;
            Heap* previous = Memory::SetCurrentHeap(heap);
            LoadArchive(&fs_archive_slots[1]);
            LoadLanguageArchives();
            slot_call<heap_slot::Dump>(heap);
            Memory::SetCurrentHeap(previous);
        }
    }
    Scene::StartSceneFade(kVersusEntryScene, 0, kWhiteFade);
}

void start_file(u32 file) {
    const u8* record = FileSelect::RecordAt(file);
    if (!record) {
        std::fprintf(stderr, "[title] file %u chosen with no file records loaded; the adventure does not start\n", file);
        return;
    }
    FileSelect::SelectRecord(file, record, -1, FileSelect::CurrentRecord());
    StartFile(1, 0);
}

}  // namespace

const GraphicsBlockSeat& title_graph_callback_seat() {
    using namespace graphics_slot;
    static const GraphicsBlockSeat seat = [] {
        GraphicsBlockSeat s{};
        s.put<PhaseEntry>(entry<PhaseEntry, &graph_base>);
        s.put<RenderBeat>(entry<RenderBeat, &graph_returns_one>);
        s.put<DisplayGate>(entry<DisplayGate, &dScQVNT_c_GraphCallback2>);
        s.put<VBlankEntry>(entry<VBlankEntry, &graph_returns_one>);
        return s;
    }();
    return seat;
}

u32 dScQVNT_c_GraphCallback2(dScQVNT_c::graphCallback_c*) {
    title::TitleEngine::DrawHook();
    return 0;
}

const title::TitleServiceTable& front_end_services() {
    static const title::TitleServiceTable table = {&FrontEndAlloc,   &FrontEndFree, &FrontEndLargestFree,
                                                   &LoadFileStub,    &FreeFileStub, &FileSelect::SystemCommand};
    return table;
}

u32& MessageTextBase() { return vx_message_text_base; }

Heap* versus_heap() { return vornax_band_title_scene.versus_heap; }

s32 dScQVNT_c::InitResources() {
    FileSelectSummary& summary = file_select_summary();
    if (soft_reset_latch()) summary.sceneState = 1;
    ClearSoftResetState();
    fs_archive_slots_unload_all();
    if (const u32* handles = data_binding<const u32>("title.system_handles"))
        for (u32 k = 0; k < 2; ++k) OS_ReleaseHandleIfRegistered(handles[k]);
    destroy_versus_heap();
    MessageTextBase() = message_bank_base();

    io_write(kPowerControl, io_read(kPowerControl, 2) | 0x020E, 2);
    GX::DisplayOn();
    io_write(kSubDispcnt, io_read(kSubDispcnt, 4) | 0x10000u, 4);
    GX::Enable3D();
    G3::InitDefaultState(0);

    game_current_graphics_block_set(&graphCallback);
    Scene::SetFaders(&fader);
    game_frame_step_word() = 1;
    GX::DisableAllBanks();
    file_select_pending_music().id = -1;

    title::TitleEngine::Init(&front_end_services(), &summary.resume);
    title::TitleEngine::Step(0, 0, 0, 0, 0);
    Sound::StartSequence(2);
    return 1;
}

s32 dScQVNT_c::CleanupResources() {
    game_current_graphics_block_set(nullptr);
    Scene::SetDefaultFader();
    FileSelectSummary& summary = file_select_summary();
    summary.resume = title::TitleEngine::Teardown();
    summary.sceneState = 2;
    Sound::ClearPlayerMusicByte();
    FileSelect::FreeRecords();
    return 1;
}

s32 dScQVNT_c::Behavior() {
    FileSelect::StepMusic();

    const int player = GetLocalPlayerIndex();
    const u16* touch = GetPlayerTouchRecord(player);
    const u16 keys = GetPlayerKeyWord(player);
    const u32 result = touch ? title::TitleEngine::Step(static_cast<s16>(touch[0]), static_cast<s16>(touch[1]), touch[2],
                                                        touch[3], keys)
                             : title::TitleEngine::Step(0, 0, 0, 0, keys);

    switch (result) {
        case kTitleRestart: Scene::StartSceneFade(kTitleScene, 0, kWhiteFade); break;
        case kTitleFile0:
        case kTitleFile0 + 1:
        case kTitleFile2: start_file(result - kTitleFile0); break;
        case kTitleVersus: open_versus_entry(); break;
        case kTitleMinigames: OpenMinigameMenu(0); break;
        default: break;
    }
    Scene::SetFaders(&fader);
    return 1;
}

s32 dScQVNT_c::Render() {
    title::TitleEngine::Render();
    return 1;
}

void dScQVNT_c::Destroy() {
    seat_bind(this, image_scene_table(kTitleScene));
    fader_dummy_seat().get<fader_slot::Destroy>()(&fader);
    seat_bind(this, dbase_seat());
    static_cast<fBase_c*>(this)->~fBase_c();
}

// ---- The title's host parts its row names ----

namespace {

// The file-select summary's five symbols the title's layout check compares.
constexpr const char* kTitleLayoutNames[5] = {"data_0209b33c", "data_0209b340", "data_0209b34b", "data_0209b34e",
                                              "data_0209b3d8"};

// Where the game's data holds the five symbols; not hosted unless it holds
// them all.
TitleLayout title_layout_symbols() {
    TitleLayout l{true, {}};
    for (int i = 0; i < 5; ++i) {
        const GameDataObject* o = game_data_object(kTitleLayoutNames[i]);
        if (!o || !o->home) return {};
        l.address[i] = static_cast<u32>(reinterpret_cast<std::uintptr_t>(o->home));
    }
    return l;
}

// A title module table by name with at least `words` words; null when the
// game's data lacks it or it is shorter.
u32* title_module_words(const char* name, u32 words) {
    const GameDataObject* o = game_data_object(name);
    return o && o->home && o->size >= 4 * words ? reinterpret_cast<u32*>(o->home) : nullptr;
}

// The title module's tables take the host's entries: the graph-callback table
// (data_ov007_021032b0: 0 the shared default body, 1 and 3 the step that
// returns 1, 2 the title's graph callback), which joins the beat; the front
// end's six-entry service table (the first six of data_ov007_02103290's
// eight words); the engine's allocation and free hooks (data_ov007_02103254,
// data_ov007_02103258).
void title_module_tables_seat() {
    if (u32* table = title_module_words("data_ov007_021032b0", 4)) {
        std::memcpy(table, title_graph_callback_seat().word, sizeof(GraphicsBlockSeat));
        port_beat_register_graph(table);
    }
    u32 services[6];  // the table's six 32-bit entry words
    std::memcpy(services, &front_end_services(), sizeof services);
    if (u32* table = title_module_words("data_ov007_02103290", 8)) std::memcpy(table, services, sizeof services);
    if (u32* hook = title_module_words("data_ov007_02103254", 1)) *hook = services[0];
    if (u32* hook = title_module_words("data_ov007_02103258", 1)) *hook = services[1];
}
}  // namespace

void title_layout_check(const TitleLayout& l) {
    if (!l.hosted) return;
    static const s32 offsets[5] = {0, 4, 15, 18, 156};
    for (int i = 0; i < 5; ++i) {
        const s32 at = static_cast<s32>(l.address[i] - l.address[0]);
        if (at != offsets[i])
            std::fprintf(stderr, "  [scene] L2 PACK BROKEN: %s at +%d, ROM says +%d\n", kTitleLayoutNames[i], at,
                         offsets[i]);
    }
}

s32 title_gated_behavior(dScQVNT_c* self) {
    if (s32* verdict = title_verdict_word(self); verdict && *verdict == 6) {
        *verdict = 2;
        std::fputs("[title] VS refused (multiplayer is disabled): verdict 6 -> 2, the title restarts\n", stderr);
    }
    return self->Behavior();
}

void title_scene_once() {
    title_layout_check(title_layout_symbols());
    fader_seat();
    if (switch_present("VORNAX_EA6C_SELFTEST")) fader_dummy_selftest();
}

void title_scene_tables_seat() {
    title_module_tables_seat();
    // The scene's graph callback dispatches through the host's own table, which
    // the beat must know so that the display gate asks it.
    port_beat_register_graph(const_cast<GraphicsBlockSeat*>(&title_graph_callback_seat()));
}

