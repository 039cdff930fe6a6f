// The special C entries over the classes they reach: guards and their
// reports, the adventure alpha's switch, sound on first use, the fader census,
// the infection timer, the player flags' low byte and the bank-band layout
// check. The model entries run the model classes' own bodies over the
// synthetic model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "hal/cartridge/load_file.h"
#include "hosting/entries/entries_services.h"
#include "hosting/entries/special_entries.h"
#include "hosting/models/model_seats.h"
#include "qvo/io/register_audit.h"
#include "src/fader/fader.h"
#include "src/framework/soft_reset.h"
#include "src/system/pxi.h"
#include "src/twod/twod_game.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "tests/support/boot_fixture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_heap.h"
#include "tests/support/run_vornax.h"
#include "tests/support/thread_child.h"
#include "tests/src/models/model_fixture.h"
#include "test_wraps.h"

namespace {

std::vector<std::string> g_events;
void event(const std::string& e) { g_events.push_back(e); }

u8& g_latch = soft_reset_state().latch;

}  // namespace

// The system-handle sounds, noted on their way to the game's own handle (the
// linker routes them here first).
extern "C" {
void REAL_Sound_PlayOnSystemHandle(u32 kind, u32 id);
void WRAP_Sound_PlayOnSystemHandle(u32 kind, u32 id) {
    event("play " + std::to_string(kind) + " " + std::to_string(id));
    REAL_Sound_PlayOnSystemHandle(kind, id);
}
}
// The sound start-up asks the heap for its sound heap first: noted (the mark
// that the start-up ran) on its way to the heap's own allocation. The level's
// music is noted on its way to the player's own body.
extern "C" {
void* REAL_Memory_AllocAligned4(u32 size);
void* WRAP_Memory_AllocAligned4(u32 size) {
    event("sound start-up");
    return REAL_Memory_AllocAligned4(size);
}
void REAL_Sound_LoadAndSetMusic_Layer1(s32 track);
void WRAP_Sound_LoadAndSetMusic_Layer1(s32 track) {
    event("music " + std::to_string(track));
    REAL_Sound_LoadAndSetMusic_Layer1(track);
}
}
// The brightness faders' slots, noted on their way to the faders' own bodies.
extern "C" {
void REAL_fader_brightness_set_forward_time(void* fader, u32 frames);
void WRAP_fader_brightness_set_forward_time(void* fader, u32 frames) {
    event("forward " + std::to_string(frames));
    REAL_fader_brightness_set_forward_time(fader, frames);
}
u32 REAL_fader_brightness_is_at_end(void* fader);
u32 WRAP_fader_brightness_is_at_end(void* fader) {
    event("at end");
    return REAL_fader_brightness_is_at_end(fader);
}
}
void player_flag_set(void*, bool on) { event(on ? "flag on" : "flag off"); }
// The character change's entry, noted on its way to its own body.
extern "C" {
void REAL_player_begin_character_change(void* player, u32 a, u32 b, bool flag);
void WRAP_player_begin_character_change(void* player, u32 a, u32 b, bool flag) {
    event("change " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(flag));
    REAL_player_begin_character_change(player, a, b, flag);
}
}

namespace {

class SpecialEntries : public ::testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        g_latch = 0;
    }
};

namespace sm = synthetic_model;

// The model entries over the synthetic model's files and objects in a heap
// of their own, the model tables seated as the program seats them.
class SpecialModelEntries : public modeltest::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        seat_model_tables();
        g_events.clear();
    }
    void TearDown() override {
        shadow_cylinder_file() = nullptr;
        ModelTest::TearDown();
    }
    template <class T> T* make() {
        auto* object = static_cast<T*>(Memory::AllocFromHeap(sizeof(T), 4, nullptr));
        EXPECT_NE(object, nullptr);
        object->T::Construct();
        return object;
    }
};

TEST_F(SpecialModelEntries, InitCylinderGuardsAMissingSetFileSlotAndReportsOnce) {
    static ModelSeat no_set_file;  // a table without its set-file word
    ShadowModel* no_slot = make<ShadowModel>();
    no_slot->seat = no_set_file.address();
    ShadowModel* no_table = make<ShadowModel>();
    no_table->seat = 0;
    shadow_cylinder_file() = load_bmd(sm::bmd());
    testing::internal::CaptureStderr();
    EXPECT_EQ(InitCylinder(no_slot), 0u);
    EXPECT_EQ(InitCylinder(no_table), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "InitCylinder: _ZTV11ShadowModel[2] (DoSetFile) is null in this target -- no shadow installed\n");
    EXPECT_EQ(no_slot->shared.get(), nullptr) << "no cylinder installed without the slot";

    // The shared cylinder file: the shadow takes its shared data.
    ShadowModel* good = make<ShadowModel>();
    EXPECT_EQ(InitCylinder(good), 1u);
    EXPECT_NE(good->shared.get(), nullptr);
    EXPECT_EQ(good->shared.get(), model_shared_data(shadow_cylinder_file().get()));
    // A cylinder file that was never checked is refused: the shadow holds none.
    shadow_cylinder_file() = heap_copy(sm::bmd());
    ShadowModel* refused = make<ShadowModel>();
    EXPECT_EQ(InitCylinder(refused), 0u) << "installed, but the model holds no file";
    EXPECT_EQ(refused->shared.get(), nullptr);
}

TEST_F(SpecialEntries, LoadBcaReportsEveryNullReference) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(shared_file_load_bca_guarded(nullptr), nullptr);
    EXPECT_EQ(shared_file_load_bca_guarded(nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "  [anim] LoadFile on NULL fileptr (table hole)\n  [anim] LoadFile on NULL fileptr (table hole)\n");
    // A reference its users hold already: the load hands out its file and
    // counts one more user; a reference of 255 users takes no more.
    static u8 animation[16];
    SharedFilePtr file = {};
    file.file_id = 7;
    file.ref_count = 2;
    file.data = animation;
    EXPECT_EQ(shared_file_load_bca_guarded(&file), animation);
    EXPECT_EQ(file.ref_count, 3);
    EXPECT_EQ(SharedFilePtr::lastFileID, u16(7));
    file.ref_count = 255;
    EXPECT_EQ(shared_file_load_bca_guarded(&file), nullptr);
    EXPECT_EQ(file.ref_count, 255);
}

// The alpha is read once per process: each case runs in a child of its own,
// which exits with the alpha it read (100 when a later read differed).
[[noreturn]] void alpha_child(const char* value) {
    if (value)
        setenv("VORNAX_ADVENTURE_ALPHA", value, 1);
    else
        unsetenv("VORNAX_ADVENTURE_ALPHA");
    const u32 first = adventure_alpha();
    setenv("VORNAX_ADVENTURE_ALPHA", "3", 1);  // later changes have no effect
    std::exit(adventure_alpha() == first ? static_cast<int>(first) : 100);
}

// Exits 0 when every material of the model took alpha 9 and kept its other
// bits, and the model without a file and no model were left alone.
[[noreturn]] void translucency_child(Model* model, Model* bare) {
    setenv("VORNAX_ADVENTURE_ALPHA", "9", 1);
    const u32 n = bmd_header(model->data.file.get())->material_count;
    for (u32 i = 0; i < n; ++i) model->data.materials[i].polygon_attr = 0x001F00C0u | (i << 24);
    model_set_adventure_alpha(model);
    model_set_adventure_alpha(bare);
    model_set_adventure_alpha(nullptr);  // left alone
    bool all = n > 0;
    for (u32 i = 0; i < n; ++i) all = all && model->data.materials[i].polygon_attr == (0x000900C0u | (i << 24));
    std::exit(all ? 0 : 1);
}

TEST(AdventureAlpha, ReadOnceAndClamped) {
    struct Case {
        const char* value;  // null: unset
        int alpha;
    };
    const Case cases[] = {{nullptr, 12}, {"0", 1}, {"99", 31}, {"7", 7}, {"31", 31}, {"-4", 1}, {"abc", 1}, {"20x", 20}};
    for (const Case& c : cases)
        EXPECT_EXIT(alpha_child(c.value), testing::ExitedWithCode(c.alpha), "") << (c.value ? c.value : "unset");
}

TEST_F(SpecialModelEntries, AdventureTranslucencySetsEveryMaterial) {
    Model* model = make<Model>();
    ModelBase::SetFile(model, load_bmd(sm::bmd()), 0, -1);
    ASSERT_NE(model->node_buffer.get(), nullptr);
    EXPECT_EXIT(translucency_child(model, make<Model>()), testing::ExitedWithCode(0), "");
}

// The sound start-up runs for real, in a child of its own with the register
// layer up, and a sound archive that is not there (the sound stays silent).
struct SoundRecord {
    bool ran;
    bool matched;
};

TEST_F(SpecialEntries, SoundStartsOnFirstUseThenPlays) {
    SoundRecord record = {};
    const ChildRun run = run_in_child({{"VORNAX_SDAT", "/nonexistent/sound_data.sdat"}}, record, [](SoundRecord& r) {
        if (!child_registers_ready()) return;
        // The game heap the sound heap is taken from.
        constexpr u32 kHeapBytes = 4u << 20;
        if (!game_heap::install(game_heap::region<kHeapBytes>(), kHeapBytes)) return;
        r.ran = true;
        run_low([&] {
            PXI_Init();
            sound_ensure_init_play(3, 110);
            sound_ensure_init_music(-1);
            sound_ensure_init_play(2, 5);
        });
        r.matched = g_events == std::vector<std::string>{"sound start-up", "play 3 110", "music -1", "play 2 5"};
    });
    ASSERT_TRUE(record.ran) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(record.matched) << "the start-up first, once, then each call forwarded\n" << run.err;
    EXPECT_NE(run.err.find("[snd] sound init"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("sound heap (nil)"), std::string::npos) << "the game heap gave the sound its heap\n"
                                                                  << run.err;
}

TEST_F(SpecialEntries, AuditedHalfwordCopy) {
    u16 source[3] = {0x1234, 0x5678, 0x9ABC};
    u16 destination[3] = {};
    copy_halfwords_audited(source, destination, 5);  // rounded up to three halfwords
    EXPECT_EQ(destination[2], 0x9ABC);
    u16 again[3] = {};
    copy_halfwords_audited(source, again, 4);
    EXPECT_EQ(again[1], 0x5678);
    EXPECT_EQ(again[2], 0);
}

// With the audit on, the copy is counted by the destination's region before it
// is made: one sample writes the census of what was copied.
TEST(AuditedHalfwordCopyCensus, TheCopyIsCountedByItsDestination) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        env_set("VORNAX_PPU_AUDIT", dir.file("audit.txt").c_str());
        c.expect(io_init(), "io_init");
        u16 source[3] = {0x1234, 0x5678, 0x9ABC};
        copy_halfwords_audited(source, reinterpret_cast<void*>(std::uintptr_t{0x06000100}), 5);
        c.eq(*reinterpret_cast<volatile u16*>(std::uintptr_t{0x06000104}), 0x9ABC, "copied");
        ppu_audit_sample("test");
        const std::string report = dir.read("audit.txt");
        c.contains(report, "  A BG VRAM        1 copies, 5 bytes\n", "counted");
        c.contains(report, "  A BG VRAM dst 06000100  5 bytes  from ", "destination");
    });
}

TEST_F(SpecialEntries, FaderCensusCountsOnlyTheSoftResetsFader) {
    // The soft reset's fader at its start, another at its end.
    FaderBrightness* reset = reset_fader();
    FaderBrightness_Construct(reset, true);
    static FaderBrightness other;
    FaderBrightness_Construct(&other);
    u32 forward = 99, at_end = 99;
    fader_census_counts(&forward, &at_end);
    const u32 forward0 = forward, at_end0 = at_end;

    // Latch down: forwarded, not counted.
    fader_brightness_set_forward_time_counted(reset, 16);
    EXPECT_EQ(reset->speed, kFadeEnd / 16) << "the fader's own body set the speed";
    EXPECT_EQ(fader_brightness_is_at_end_counted(reset), 0u);
    // Latch up, another fader: forwarded, not counted.
    g_latch = 1;
    fader_brightness_set_forward_time_counted(&other, 4);
    EXPECT_EQ(other.speed, kFadeEnd / 4);
    EXPECT_EQ(fader_brightness_is_at_end_counted(&other), 1u);
    fader_census_counts(&forward, &at_end);
    EXPECT_EQ(forward, forward0);
    EXPECT_EQ(at_end, at_end0);
    // Latch up, the soft reset's fader: counted.
    fader_brightness_set_forward_time_counted(reset, 16);
    fader_brightness_is_at_end_counted(reset);
    fader_brightness_is_at_end_counted(reset);
    fader_census_counts(&forward, &at_end);
    EXPECT_EQ(forward, forward0 + 1);
    EXPECT_EQ(at_end, at_end0 + 2);
    EXPECT_EQ(g_events, (std::vector<std::string>{"forward 16", "at end", "forward 4", "at end", "forward 16", "at end",
                                                  "at end"}));
}

// The tag mode's switches come from the program's switches, read once per
// process: each case runs in a process of its own.
TEST(InfectionTimer, InFrames) {
    struct Case {
        const char* infection;  // null: unset
        const char* time;
        u32 frames;
    };
    const Case cases[] = {
        {"1", "90", 5400}, {"1", "1", 60},   {"0", "90", 0},   {nullptr, "90", 0}, {"1", nullptr, 0},
        {"1", "0", 0},     {"1", "-5", 0},
        {"1", "100000000", 0xFFFFFFFFu / 60 * 60},  // no wrap into a short timer
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.infection ? k.infection : "(unset)") + " " + (k.time ? k.time : "(unset)"));
        EXPECT_IN_FRESH_PROCESS([&](Checks& c) {
            StderrCapture quiet;
            k.infection ? env_set("VORNAX_VS_GARRO_INFECTION", k.infection) : env_unset("VORNAX_VS_GARRO_INFECTION");
            k.time ? env_set("VORNAX_VS_GARRO_TIME", k.time) : env_unset("VORNAX_VS_GARRO_TIME");
            c.eq(vs_infection_timer_frames(), k.frames, "frames");
        });
    }
}

TEST_F(SpecialEntries, PlayerFlagsTakeTheLowByteOnly) {
    u8 player[16] = {};
    Player_SetFlag(player, 1);
    Player_SetFlag(player, 0x100);
    Player_SetFlag(player, 0x1FF);
    Player_SetFlag(player, 0);
    // Character 5 is none of the four: the change itself refuses, so the record
    // needs no Player behind it.
    testing::internal::CaptureStderr();
    Player_BeginCharacterChange(player, 5, 4, 0x200);
    Player_BeginCharacterChange(player, 5, 4, 0x280);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[player] a change to character 5 asked for; there are four characters: none runs\n"
              "[player] a change to character 5 asked for; there are four characters: none runs\n");
    EXPECT_EQ(g_events, (std::vector<std::string>{"flag on", "flag off", "flag on", "flag off", "change 5 4 0",
                                                  "change 5 4 1"}));
}

TEST_F(SpecialEntries, BankBandLayoutCheck) {
    u8 block[32] = {};
    testing::internal::CaptureStderr();
    EXPECT_EQ(gx_bank_band_holds({block, block + 20, block + 24}), 1u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(gx_bank_band_holds({block, block + 16, block + 28}), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "  [gx] BANK BAND NOT CONTIGUOUS: 609c +16 (want 20), 60a0 +28 (want 24) -- every SetBankFor* member "
              "write misses its reader\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(gx_bank_band_holds({block + 24, block + 20, block}), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("609c +-4 (want 20), 60a0 +-24"), std::string::npos);
}

// The image's role records: the two words the check names are the sub
// engine's sprite and extended sprite palette records the bank setters write.
TEST_F(SpecialEntries, TheImagesBankBandHoldsAndIsTheRoleRecords) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(gx_bank_band_check(), 1u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const GxBankBand band = gx_bank_band();
    EXPECT_EQ(band.block, &twod_game_state().roles);
    EXPECT_EQ(band.word_609c, &twod_game_state().roles.mask[kRoleSubObj]);
    EXPECT_EQ(band.word_60a0, &twod_game_state().roles.mask[kRoleSubObjExtPltt]);
}

}  // namespace
