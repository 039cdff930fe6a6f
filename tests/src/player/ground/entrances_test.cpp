// The character change's phases and timing rows, the entrance by its kind
// (the versus countdown, the return after a lost life, a slot past the table),
// the hints once per save, the growth's scale, the flight, cannon, teleport
// and look states, the pole grab after letting go, the ceiling clearance, and
// event kinds past the game's table; and the entrance through the Player's
// own resource start and whole frames on the level mesh.
#include <cstring>
#include <string>
#include <vector>

#include "diag/probes/narrow_return.h"
#include "platform/fixed_memory.h"
#include "src/actors/common/sound_object.h"
#include "hosting/entries/entries_services.h"
#include "src/player/player_event_services.h"
#include "src/player/player_events.h"
#include "src/player/player_services.h"
#include "src/save/save_data_services.h"
#include "src/save/save_data.h"
#include "src/game_services.h"
#include "src/message/text_box.h"
#include "src/camera/camera.h"
#include "src/level/level_objects.h"
#include "tests/src/player/ground/ground_world.h"
#include "src/framework/scene.h"
#include "src/sound/sound_entries.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "hosting/init/init_services.h"
#include "src/fader/fader.h"
#include "tests/support/actor_world.h"
#include "tests/support/registered_class.h"
#include "test_wraps.h"

namespace ground {
namespace {

// What the tests set of the game's data and words around the sequences.
struct EventGame {
    std::vector<u8> kinds;  // PlayerEntranceKinds (none when empty)
    // The character change's timing rows and body texture animations.
    u8 timing[2][5]{};
    P32<SharedFilePtr> bodyTexAnim[4]{};
    std::vector<u32> interface_sounds;
    std::vector<StateMemberFn> special;  // the event table (none when empty)
    std::vector<u8> event_anims;
    std::vector<u8> teleports;  // 8-byte records
};
EventGame g_game;

}  // namespace
}  // namespace ground

using ground::g_game;

// The interface sounds, noted on their way to the game's own (the linker
// routes them here first).
extern "C" {
void REAL_interface_sound(u32 id);
void WRAP_interface_sound(u32 id) {
    g_game.interface_sounds.push_back(id);
    REAL_interface_sound(id);
}
}

namespace ground {
namespace {

constexpr u16 kLookKey = 0x8000;

// Binds the tables g_game holds under their keys (a list left empty stays
// unbound), again after each change of a list.
void bind_game() {
    reset_game_data();
    TestGameData& d = game_data();
    d.bind("player.change_timing", g_game.timing).bind("player.body_tex_anims", g_game.bodyTexAnim);
    if (!g_game.kinds.empty()) d.bind("player.entrance_kinds", g_game.kinds.data(), g_game.kinds.size());
    if (!g_game.special.empty())
        d.bind("player.special_entries", g_game.special.data(), g_game.special.size() * sizeof(StateMemberFn));
    if (!g_game.event_anims.empty())
        d.bind("player.event_anims", g_game.event_anims.data(), g_game.event_anims.size());
    if (!g_game.teleports.empty()) d.bind("level.teleport_points", g_game.teleports.data(), g_game.teleports.size());
}
// Two timing rows that differ in every byte (synthetic).
constexpr u8 kRowOwn[5] = {4, 5, 12, 6, 4}, kRowOther[5] = {3, 7, 12, 5, 8};

void floor_at(std::vector<kcl_fixture::Tri>* t, double y, u16 index, double half = 512) {
    const double a[3] = {-half, y, -half}, b[3] = {-half, y, half}, c[3] = {half, y, half}, d[3] = {half, y, -half};
    kcl_fixture::quad(t, a, b, c, d, index);
}
void ceiling_at(std::vector<kcl_fixture::Tri>* t, double y) {
    const double a[3] = {-512, y, -512}, b[3] = {512, y, -512}, c[3] = {512, y, 512}, d[3] = {-512, y, 512};
    kcl_fixture::quad(t, a, b, c, d, 0);
}
CLPS water_attribute() { return {0x20u, 255}; }
CLPS plain_attribute() { return {0, 255}; }

class EventTest : public GroundTest {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        g_game = EventGame{};
        game_entry_reason_set(0);
        game_versus_countdown_digit_set(0);
        *game_look_byte(0) = *game_look_byte(1) = 0;
        std::memcpy(g_game.timing[0], kRowOwn, 5);
        std::memcpy(g_game.timing[1], kRowOther, 5);
        bind_game();
        p->mAlpha = 31;
    }

    // Steps the change to its end: the steps spent in each phase, and the
    // current character after each step of phase 4.
    struct Run {
        int steps[8] = {};
        std::vector<u8> phase4_chars;
        std::vector<u16> phase6_fades;
    };
    Run run_change(const std::function<void(int)>& each = {}) {
        Run r;
        for (int i = 0; i < 400 && p->mChangePhase; ++i) {
            const u16 phase = p->mChangePhase & 7;
            if (each) each(phase);
            ++r.steps[phase];
            p->UpdateCharacterChange();
            if (phase == 4) r.phase4_chars.push_back(p->CurrentCharacter());
            if (phase == 6) r.phase6_fades.push_back(p->mChangeFade);
        }
        return r;
    }
    // A fresh world for the next case of a table (the first case has one).
    void next_case() {
        if (cases_run_++) {
            TearDown();
            SetUp();
        }
    }
    int cases_run_ = 0;

    void press(u16 keys) {
        world().pad->pressed = keys;
        p->UpdateLookToggle();
        world().pad->pressed = 0;
    }
};

// ---- The character change ----

TEST_F(EventTest, ABackToOwnChangeUsesRowZeroAndPeriodThreeAnotherRowOnePeriodTwoAndVoice33) {
    struct Case {
        u8 from, to;
        const u8* row;
        int period;
        bool voice;
        u32 sound;
    };
    const Case cases[] = {{1, 0, kRowOwn, 3, false, 12}, {0, 2, kRowOther, 2, true, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.to));
        next_case();
        p->mCharacter = 0;
        p->param = c.from;
        p->BeginCharacterChange(c.to, 0);
        EXPECT_EQ(p->mChangePhase, c.to == 0 ? 1 : 0x8001);
        EXPECT_EQ(g_game.interface_sounds, std::vector<u32>{c.sound});
        const Run r = run_change();
        EXPECT_EQ(r.steps[1], 1);
        for (int k = 0; k < 5; ++k) EXPECT_EQ(r.steps[k + 2], c.row[k]) << "phase " << k + 2;
        EXPECT_EQ(r.steps[7], 1);
        EXPECT_EQ(p->mChangePhase, 0);
        // The two bodies alternate every `period` steps in phase 4.
        std::vector<int> switches;
        u8 shown = c.from;
        for (size_t i = 0; i < r.phase4_chars.size(); ++i) {
            if (r.phase4_chars[i] != shown) switches.push_back(int(i));
            shown = r.phase4_chars[i];
        }
        ASSERT_GE(switches.size(), 2u);
        for (size_t i = 1; i < switches.size(); ++i) EXPECT_EQ(switches[i] - switches[i - 1], c.period);
        EXPECT_EQ(p->CurrentCharacter(), c.to);
        EXPECT_EQ(played(1, 33), c.voice);
    }
}

// The change test the cap and the eating bodies ask through the C entry: a
// change is under way in phases 1 to 4, not in its fade-out (5 to 7) and not
// without one; the word counts as a change while it is not 0 and its phase
// is below 5 (the other-character bit alone too).
TEST_F(EventTest, TheChangeTestCountsPhasesOneToFourOnly) {
    const struct {
        u16 phase;
        bool changing;
    } rows[] = {{0, 0}, {1, 1}, {0x8001, 1}, {3, 1}, {0x8004, 1}, {5, 0}, {0x8006, 0}, {7, 0}, {0x8000, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.phase);
        p->mChangePhase = r.phase;
        EXPECT_EQ(p->IsChangingCharacter(), r.changing);
    }
    // A real change answers 1 from its start until its fade-out.
    p->mChangePhase = 0;
    p->mCharacter = 0;
    p->param = 0;
    p->BeginCharacterChange(1, Player::kChangeQuiet);
    int changing_steps = 0;
    for (int i = 0; i < 400 && p->mChangePhase; ++i) {
        if (p->IsChangingCharacter()) ++changing_steps;
        p->UpdateCharacterChange();
    }
    EXPECT_EQ(changing_steps, 1 + kRowOther[0] + kRowOther[1] + kRowOther[2]);
}

TEST_F(EventTest, NoChangeVoiceWhileTheEntranceRuns) {
    g_game.kinds = {0};
    bind_game();
    p->StartEntrance(0);
    ASSERT_TRUE(in(ST_ENTRANCE));
    p->mCharacter = 0;
    p->param = 0;
    p->BeginCharacterChange(1, 0);
    run_change();
    EXPECT_EQ(p->CurrentCharacter(), 1);
    EXPECT_FALSE(played(1, 33));
}

TEST_F(EventTest, EverySetAnimInPhaseFourLengthensItByOneStep) {
    for (int anims : {0, 1, 2}) {
        SCOPED_TRACE(anims);
        next_case();
        p->param = 0;
        p->BeginCharacterChange(2, 0);
        bool done = false;
        const Run r = run_change([&](int phase) {
            if (phase != 4 || done) return;
            for (int i = 0; i < anims; ++i) p->SetAnim(30 + i, 0, 4096, 0);
            done = true;
        });
        EXPECT_EQ(r.steps[4], kRowOther[2] + anims);
    }
}

TEST_F(EventTest, AFadeLengthOfZeroLeavesTheSparkleUntilPhaseSixEnds) {
    g_game.timing[1][4] = 0;
    p->param = 0;
    p->BeginCharacterChange(3, 0);
    u16 before = 0;
    const Run r = run_change([&](int phase) {
        if (phase == 5) before = p->mChangeFade;
    });
    EXPECT_EQ(r.steps[6], 1);
    EXPECT_NE(before, 0);
    for (u16 f : r.phase6_fades) EXPECT_EQ(f, before);
    EXPECT_EQ(p->mChangePhase, 0);
}

TEST_F(EventTest, AskingForTheCurrentCharacterDoesNothing) {
    p->param = 2;
    p->mLeavingChar = p->mHatCharacter = 7;
    p->BeginCharacterChange(2, 0);
    EXPECT_EQ(p->mChangePhase, 0);
    EXPECT_EQ(p->mLeavingChar, 7);
    EXPECT_TRUE(g_game.interface_sounds.empty());
    EXPECT_TRUE(sounds().empty());
}

// ---- Entrances ----

TEST_F(EventTest, AVersusEntranceWaitsForCountdownDigitZero) {
    versus(true);
    g_game.kinds = {0};
    bind_game();
    game_versus_countdown_digit_set(2);
    p->StartEntrance(0);
    ASSERT_TRUE(in(ST_ENTRANCE));
    for (int i = 0; i < 5; ++i) main_once();
    EXPECT_TRUE(in(ST_ENTRANCE));
    EXPECT_EQ(p->mEntranceDone, 1);
    game_versus_countdown_digit_set(0);
    main_once();
    EXPECT_TRUE(in(ST_WALK));
}

TEST_F(EventTest, AfterALostLifeTheKindsTurnAndHealthIsOneUnit) {
    struct Case {
        u8 reason, kind, step;
        s32 health;
    };
    const Case cases[] = {{2, 4, 5, 1}, {2, 8, 9, 1}, {2, 11, 12, 1}, {2, 6, 6, 1},
                          {1, 4, 15, 8}, {1, 8, 8, 8},  {0, 4, 4, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind) * 10 + c.reason);
        next_case();
        game_entry_reason_set(c.reason);
        g_game.kinds = {7, c.kind};
        bind_game();
        p->StartEntrance(1);
        EXPECT_TRUE(in(ST_ENTRANCE));
        EXPECT_EQ(p->mStep, c.step);
        EXPECT_EQ(p->GetHealth(), c.health);
    }
}

// The reason the Player's entrance reads is the one the level was booted
// with, as the level boot leaves it in the level words.
TEST_F(EventTest, TheEntryReasonIsTheReasonTheLevelWasBootedWith) {
    struct Case {
        u8 reason, step;
        s32 health;
    };
    for (const Case& c : {Case{2, 5, 1}, Case{1, 15, 8}, Case{0, 4, 8}}) {
        SCOPED_TRACE(int(c.reason));
        next_case();
        game_level_words().current_reason = c.reason;
        g_game.kinds = {7, 4};
        bind_game();
        p->StartEntrance(1);
        EXPECT_EQ(p->mStep, c.step);
        EXPECT_EQ(p->GetHealth(), c.health);
        EXPECT_EQ(game_entry_reason(), c.reason);
    }
}

// The entrance's own sounds are interface sounds (bank 2): by level, the
// entrance kind and, in levels 1 and 2, the entrance byte the level was
// entered by.
TEST_F(EventTest, TheEntranceSoundsByLevelKindAndEntranceByte) {
    struct Case {
        const char* what;
        s8 level;
        u8 kind, entrance;
        s32 second_flag;
        std::vector<u32> bank2;
    };
    const Case cases[] = {
        {"level 24, kind 13", 24, 13, 0, 0, {22}},
        {"level 24, kind 17", 24, 17, 0, 0, {22}},
        {"level 25, kind 13", 25, 13, 0, 0, {23}},
        {"level 25, kind 17", 25, 17, 0, 0, {23}},
        {"level 24, a drop-in", 24, 3, 0, 0, {}},
        {"level 2, entrance 0", 2, 3, 0, 0, {29}},
        {"level 2, entrance 14, second flag 0", 2, 3, 14, 0, {29}},
        {"level 2, entrance 14, second flag 1", 2, 3, 14, 1, {}},
        {"level 2, entrance 6", 2, 3, 6, 0, {}},
        {"level 1, entrance 6", 1, 3, 6, 0, {29}},
        {"level 1, entrance 10", 1, 3, 10, 0, {29}},
        {"level 1, entrance 8", 1, 3, 8, 0, {}},
        {"level 3, entrance 0", 3, 3, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        next_case();
        game_entry_reason_set(0);
        level(c.level);
        pending_level().pendingEntrance = c.entrance;
        *game_second_flag_word_ref() = c.second_flag;
        g_game.kinds = {c.kind};
        bind_game();
        sounds().clear();
        p->StartEntrance(0);
        ASSERT_TRUE(in(ST_ENTRANCE));
        std::vector<u32> bank2;
        for (const Sound& s : sounds())
            if (s.bank == 2) bank2.push_back(s.id);
        EXPECT_EQ(bank2, c.bank2);
    }
    *game_second_flag_word_ref() = 0;
}

TEST_F(EventTest, TheLandingOfAnEntranceRestoresFullHealth) {
    game_entry_reason_set(2);
    g_game.kinds = {3};
    bind_game();
    p->position = {0, 300 * U, 0};
    p->prevPosition = p->mPrevPos = p->position;
    p->StartEntrance(0);
    EXPECT_EQ(p->GetHealth(), 1);
    for (int i = 0; i < 60 && p->mSubStep == 0; ++i) frame();
    EXPECT_EQ(p->mSubStep, 1) << "landed";
    EXPECT_EQ(*game_player_health(0), kPlayerFullHealth);
    EXPECT_TRUE(played(1, 36)) << "the voice after a lost life";
}

TEST_F(EventTest, HintsOneToSixShowOncePerSaveSevenToTwelveEachTime) {
    for (u8 kind = 1; kind <= 12; ++kind) {
        SCOPED_TRACE(int(kind));
        EXPECT_EQ(p->RequestHint(kind), 1);
        EXPECT_EQ(p->mEntryKind, kind);
        p->mEntryKind = 0;
        EXPECT_EQ(p->RequestHint(kind), kind <= 6 ? 0 : 1);
        EXPECT_EQ(p->mEntryKind, kind <= 6 ? 0 : kind);
        p->mEntryKind = 0;
    }
    versus(true);
    EXPECT_EQ(p->RequestHint(8), 0) << "no hint in versus mode";
}

// The framework's own spawn as a level has it: the program's row of the sound
// object registered (with a record that says its id) under a scene of the
// scene base, current once the scene's resource start has run. Put down, the
// process lists and the scene are this world's "none" again. Its records are
// game words: it lives in static storage, below 4 GiB.
class SoundObjectLevel {
public:
    void put_up() {
        ProcessManager::SeatLists();
        process_create_reset_for_tests();
        scene_reset_for_tests();
        const ActorClassRow* row = registered_row(kProfileSoundObject);
        if (!row) return;
        record_.behaviorPriority = kProfileSoundObject;
        rows_[0] = {1, "HINT_SCENE", &scene_record_, &actor_world::make_scene, nullptr};
        rows_[1] = *row;
        rows_[1].spawn_info = &record_;
        rows_[2] = {0, "", nullptr, nullptr, nullptr};
        // The cues' records: cue 5 (the hint's) plays a tune for a while.
        records_[5] = {12, 0x40, 300, 1, 0};
        game_data().bind("sound_object.records", records_, sizeof records_);
        testing::internal::CaptureStdout();
        actor_registry_install_rows(rows_);
        testing::internal::GetCapturedStdout();
        // The fader globals the scene base installs its fader through.
        __sinit_02074edc();
        wipe_record_init();
        seat_wipe_class_table();
        fader_words() = {};
        scene_ = static_cast<dScene_c*>(CreateProcessById(1, nullptr, 0, 1));
        if (scene_) scene_->BeforeInitResources();
    }
    void put_down() {
        scene_reset_for_tests();
        ProcessManager::SeatLists();
        process_create_reset_for_tests();
        scene_ = nullptr;
    }
    bool up() const { return scene_ && game_current_scene() == scene_; }

private:
    SpawnInfo scene_record_{nullptr, 1, 0, 0, 0, 0, 0, 0};
    SpawnInfo record_{};
    ActorClassRow rows_[3];
    SoundObjectRecord records_[kSoundObjectRecords] = {};
    dScene_c* scene_ = nullptr;
};

// Hint 6 spawns a sound object with its message and stops it when the
// message closes; an object gone by then, or one never spawned (no scene
// takes the spawn), is not looked for; the other hints spawn nothing. The
// object is the one the framework's spawn makes of the sound object's class.
TEST_F(EventTest, HintSixsSoundObjectStopsWhenItsMessageCloses) {
    const struct {
        const char* name;
        u8 kind;
        bool level, gone_before_close;
    } rows[] = {
        {"stopped at the close", 6, true, false},
        {"already gone", 6, true, true},
        {"no scene takes the spawn", 6, false, false},
        {"hint 7 spawns nothing", 7, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        next_case();
        static SoundObjectLevel level;
        if (r.level) {
            level.put_up();
            ASSERT_TRUE(level.up()) << "a scene of the scene base is current";
        }
        p->mPlayerNo = 0;
        ASSERT_EQ(p->RequestHint(r.kind), 1);
        text_state().opening = 1;  // the hint's message shows
        on_game_stack([&] {
            for (int i = 0; i < 40 && p->mEntryStep < 3; ++i) p->UpdateHint();
        });
        ASSERT_EQ(p->mEntryStep, 3);
        int asked = 0;
        for (const Spawned& s : spawned()) asked += s.profile == kProfileSoundObject && s.param == 5;
        EXPECT_EQ(asked, r.kind == 6 ? 1 : 0);
        auto* object = static_cast<daSoundObj_c*>(dActor_c::FindWithActorId(kProfileSoundObject, nullptr));
        const bool made = r.level && r.kind == 6;
        ASSERT_EQ(object != nullptr, made) << "the framework's spawn made the object";
        if (object) {
            EXPECT_EQ(object->param, 5u);
            EXPECT_EQ(object->playFlag, 1) << "its start took cue 5's record";
        }
        // While the message shows the sound plays on.
        for (int i = 0; i < 5; ++i) p->UpdateHint();
        EXPECT_EQ(p->mEntryStep, 3);
        if (object) EXPECT_EQ(object->playFlag, 1);
        if (object && r.gone_before_close) {
            object->~daSoundObj_c();
            object->playFlag = 1;
        }
        text_state().opening = 0;  // its window has closed
        p->UpdateHint();
        EXPECT_EQ(p->mEntryStep, 4);
        if (object) EXPECT_EQ(object->playFlag, r.gone_before_close ? 1 : 0);
        if (object && !r.gone_before_close) object->~daSoundObj_c();
        p->mEntryKind = 0;
        level.put_down();
    }
}

// The castle's first-visit message is a talk of the player with itself: once
// per save, at the point 150.0 up and 100.0 ahead, the screen blend released;
// a player in a state that takes no talk shows none.
TEST_F(EventTest, TheCastlesFirstVisitMessageIsATalkWithItselfOncePerSave) {
    struct Case {
        const char* name;
        PlayerStateId state;
        s32 shown;
    };
    for (const Case c : {Case{"walking", ST_WALK, 1}, Case{"in the air", ST_FALL, 0}}) {
        SCOPED_TRACE(c.name);
        next_case();
        extended_idle(true);
        level(2);
        p->ChangeState(c.state);
        p->position = {0, 0, 0};
        p->rotation[1] = 0;
        game_talk_bit_set(false);
        EXPECT_EQ(p->ShowLevelMessage(), c.shown);
        EXPECT_EQ(p->IsInState(ST_TALK), c.shown == 1);
        EXPECT_EQ(game_talk_bit(), c.shown == 1) << "the message sets the talk flag itself";
        if (c.shown) {
            EXPECT_EQ(p->mTalkActor.get(), p) << "the partner is the player itself";
            EXPECT_EQ(p->mEventMessage, 375);
            EXPECT_EQ(p->mEventPoint.y, 150 * U);
            EXPECT_EQ(p->mEventPoint.z, 100 * U);
            EXPECT_EQ(p->mEventFlag, 2 << 2);
        }
        EXPECT_EQ(p->ShowLevelMessage(), 0) << "once per save";
    }
}

TEST_F(EventTest, TheGrowthNeverLeavesTheScaleAboveThree) {
    for (fx32 start : {4096, 12000, 12047, 12287, 12288}) {
        SCOPED_TRACE(start);
        next_case();
        enter(ST_WALK);
        p->classVector = {start, start, start};
        p->mStep = 17;
        p->SetAnim(154, kAnimHold, 4096, 0);
        fx32 most = 0;
        for (int i = 0; i < 60; ++i) {
            p->EventMode17();
            p->AdvanceAnim();
            most = p->classVector.x > most ? p->classVector.x : most;
            if (!in(ST_WALK)) break;
        }
        EXPECT_LE(most, 3 * 4096);
        EXPECT_EQ(most, 3 * 4096);
    }
}

// ---- Flight, cannon, teleport, looking, climbing ----

TEST_F(EventTest, PellosFlyingEntranceStartsTheFlightFormForItsTime) {
    struct Case {
        const char* what;
        u8 character;
        bool versus;
        u8 form, giant;
        u16 cap_timer;
        s32 song;
    };
    const Case cases[] = {
        {"Pello: the giant form ends, 1800 frames, song 51", kPello, false, 1, 0, 1800, 51},
        {"Pello in a versus match: song 78", kPello, true, 1, 0, 1800, 78},
        {"Garro flies in no form (another entrance)", kGarro, false, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        versus(c.versus);
        p->param = c.character;
        p->mFlightForm = 0, p->mCapTimer = 0, p->mGiantForm = 1;
        p->mFormSong = 0, p->mStateSong = 0, p->mPlayingSong = 0;
        p->mStep = 2;
        enter(ST_ENTRANCE);
        EXPECT_EQ(p->mFlightForm, c.form);
        EXPECT_EQ(p->mGiantForm, c.giant);
        EXPECT_EQ(p->mCapTimer, c.cap_timer);
        EXPECT_EQ(p->mFormSong, c.song);
        p->mGiantForm = 0;
        p->ChangeState(ST_WAIT);
    }
    versus(false);
}

TEST_F(EventTest, FlyingWithoutTheFlightFormFallsAtOnce) {
    p->mFlightForm = 0;
    p->mAirborne = 1;
    enter(ST_FLY);
    main_once();
    EXPECT_TRUE(in(ST_FALL));
    p->mFlightForm = 1;
    enter(ST_FLY);
    main_once();
    EXPECT_TRUE(in(ST_FLY));
}

// The flight's wind: three times the flight speed (the steering's speed
// word, not the horizontal speed) in whole units as its level, at most 256;
// the trail from a flight speed of 40.0.
TEST_F(EventTest, TheWindOfTheFlightRisesWithTheSpeedUpTo256) {
    const struct {
        fx32 speed;
        u32 level;
        bool trail;
    } rows[] = {{0, 0, false},          {10 * U + U / 2, 30, false}, {40 * U - 1, 117, false},
                {40 * U, 120, true},    {85 * U, 255, true},         {86 * U, 256, true},
                {120 * U, 256, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.speed);
        p->mFlightForm = 1;
        p->mAirborne = 1;
        // The take-off's rise (above 32.0) steers nothing: the speed stays.
        p->mStep = 0;
        enter(ST_FLY);
        p->mFlightSpeed = r.speed;
        p->horzSpeed = 50 * U;  // not what the wind reads
        param_loops().clear();
        effects().clear();
        main_once();
        ASSERT_TRUE(in(ST_FLY));
        ASSERT_EQ(p->mFlightSpeed, r.speed);
        int trails = 0;
        for (u32 e : effects()) trails += e == 209;
        EXPECT_EQ(trails, r.trail ? 1 : 0);
        ASSERT_EQ(param_loops().size(), 1u);
        EXPECT_EQ(param_loops()[0].kind, 0u);
        EXPECT_EQ(param_loops()[0].id, 260u);
        EXPECT_EQ(param_loops()[0].value, r.level);
    }
}

TEST_F(EventTest, ACannonShotIntoAWallIsAWallBump) {
    p->position = {0, -450 * U, 2000 * U};
    p->prevPosition = p->mPrevPos = p->position;
    enter(ST_CANNON);
    EXPECT_EQ(p->mAlpha, 0);
    p->mStep = 1;  // the cannon holds the player
    world().pad->held = 0x2;  // jump
    frame();
    world().pad->held = 0;
    ASSERT_EQ(p->mStep, 2) << "fired";
    EXPECT_EQ(p->mAlpha, 31);
    bool slid = false;
    for (int i = 0; i < 30 && in(ST_CANNON); ++i) {
        frame();
        slid |= in(ST_DIVE_SLIDE);
    }
    EXPECT_TRUE(in(ST_HURT));
    EXPECT_FALSE(slid);
}

TEST_F(EventTest, ATeleportUnderWaterLandsSwimming) {
    struct Case {
        double water_y;
        PlayerStateId lands;
    };
    for (const Case c : {Case{250, ST_SWIM}, Case{0, ST_WALK}}) {
        SCOPED_TRACE(c.water_y);
        next_case();
        std::vector<kcl_fixture::Tri> t;
        floor_at(&t, 0, 0);
        std::vector<CLPS> attributes{plain_attribute()};
        if (c.water_y != 0) {
            floor_at(&t, c.water_y, 1);
            attributes.push_back(water_attribute());
        }
        use_mesh(t, attributes);
        // Point 1: (100, 50, -100), area 0, yaw 4/16 of a turn.
        g_game.teleports = {100, 0, 50, 0, u8(-100), 0xFF, 0x40, 0x00};
        bind_game();
        p->position = {0, 0, 0};
        p->prevPosition = p->mPrevPos = p->position;
        enter(ST_WALK);
        p->mTeleportId = 1;
        // The local player's flag byte 0 with every bit up: the fade-in
        // publishes it without the warp bits 4-6.
        u8* record = game_player_record(p->mPlayerNo);
        ASSERT_NE(record, nullptr);
        record[0] = 0xFF;
        u32 count = 0;
        u8* published = game_flag_bytes(&count);
        ASSERT_GT(count, 0u);
        published[0] = 0;
        enter(ST_TELEPORT);
        bool fading_out_published = false;
        for (int i = 0; i < 200 && in(ST_TELEPORT); ++i) {
            frame();
            if (in(ST_TELEPORT) && p->mStep == 0) fading_out_published |= published[0] != 0;
        }
        EXPECT_FALSE(fading_out_published) << "the fade-out publishes nothing";
        EXPECT_EQ(published[0], 0x8F) << "the fade-in publishes the local player's flags";
        record[0] = 0;
        EXPECT_TRUE(in(c.lands)) << player_state_index_of(p->mCurrentState.get()) << " water " << p->mWaterY << " ground " << p->mGroundY << " y " << p->position.y;
        EXPECT_EQ(p->position.x, 100 * U);
        EXPECT_EQ(p->position.z, -100 * U);
        EXPECT_EQ(p->rotation[1], 0x4000);
        EXPECT_EQ(p->mAlpha, 31);
        EXPECT_TRUE(played(2, 36)) << "the fade-in's end";
    }
}

TEST_F(EventTest, TheLookKeyCyclesOneTwoZeroWithItsSounds) {
    with_camera();
    Camera* camera = as_game_camera(level_object_state().camera);
    ASSERT_NE(camera, nullptr);
    enter(ST_WAIT);
    press(kLookKey);
    EXPECT_EQ(p->mLookToggle, 1);
    press(kLookKey);
    EXPECT_EQ(p->mLookToggle, 2);
    ASSERT_EQ(p->EnterLookIfAsked(), 1);
    ASSERT_TRUE(in(ST_LOOK));
    // Dinnet's animated head part, its mouth halfway through a loop.
    static ModelAnim head;
    head.ModelAnim::Construct();
    head.anim.frame = 5 * 4096;
    head.anim.SetFlags(0);
    Model* const own_head = p->mHeadModels[kDinnet].get();
    p->mHeadModels[kDinnet] = &head;
    *game_look_byte(0) = 0x80;
    world().pad->pressed = 0x0001;
    main_once();  // a press leaves the look
    world().pad->pressed = 0;
    main_once();
    EXPECT_TRUE(in(ST_WALK));
    EXPECT_EQ(head.anim.frame, 0) << "leaving the look plays the head part's animation from frame 0";
    EXPECT_EQ(head.anim.GetFlags(), kAnimHold) << "once";
    p->mHeadModels[kDinnet] = own_head;
    press(kLookKey);
    EXPECT_EQ(p->mLookToggle, 0);
    EXPECT_EQ(g_game.interface_sounds, (std::vector<u32>{7, 6}));

    EXPECT_EQ(camera->mFlags & kCamWide, 0u) << "the look flag is off again";
    // A camera whose area mode refuses the look: the second press says so and
    // goes back.
    static CameraMode* const refusing = [] {
        void* block = low_map(sizeof(CameraMode));
        std::memset(block, 0, sizeof(CameraMode));
        return static_cast<CameraMode*>(block);
    }();
    refusing->flags = kModeNoWiden;
    camera->mAreaMode = refusing;
    g_game.interface_sounds.clear();
    press(kLookKey);
    EXPECT_EQ(p->mLookToggle, 2);
    press(kLookKey);
    EXPECT_EQ(p->mLookToggle, 0);
    EXPECT_EQ(g_game.interface_sounds, std::vector<u32>{14});
}

TEST_F(EventTest, APoleLetGoOfIsNotGrabbedAgainInTheSameFall) {
    static ClimbPole pole;
    pole.set({0, 0, 0}, 0);
    ClimbNode* node = pole.node();
    p->mPoleNode = node;
    enter(ST_CLIMB);
    p->DetachFromNode();
    enter(ST_FALL);
    p->mAirborne = p->mJumped = 1;
    EXPECT_EQ(p->AttachToNode(node), 0);
    EXPECT_TRUE(in(ST_FALL));
    enter(ST_JUMP);
    p->mAirborne = p->mJumped = 1;
    // Leaving the pole starts its cooldown of 8 frames (the frame's timers
    // count it down): no pole is grabbed before it has run out.
    EXPECT_EQ(p->mHoldTimer, 8);
    while (p->mHoldTimer) {
        EXPECT_EQ(p->AttachToNode(node), 0);
        DecIfAbove0_Short(&p->mHoldTimer);
    }
    EXPECT_EQ(p->AttachToNode(node), 1);
    EXPECT_TRUE(in(ST_CLIMB));
    EXPECT_EQ(p->mPoleNode.get(), node);
}

TEST_F(EventTest, TheCeilingClearanceIsCappedAt160) {
    struct Case {
        double ceiling;  // 0: none
        s32 clearance;
    };
    for (const Case c : {Case{120, 120}, Case{164, 160}, Case{168, 160}, Case{0, -64}}) {
        SCOPED_TRACE(c.ceiling);
        std::vector<kcl_fixture::Tri> t;
        floor_at(&t, 0, 0);
        if (c.ceiling != 0) ceiling_at(&t, c.ceiling);
        use_mesh(t);
        p->position = {0, 0, 0};
        EXPECT_EQ(p->CeilingClearance(0), c.clearance);
    }
}

// ---- Damaged tables ----

TEST_F(EventTest, AnEntranceSlotPastTheKindsDropsInWithOneLine) {
    g_game.kinds = {3, 5};
    bind_game();
    for (u8 slot : {u8(2), u8(9), u8(15)}) {
        SCOPED_TRACE(int(slot));
        testing::internal::CaptureStderr();
        p->StartEntrance(slot);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "[player] entrance slot " + std::to_string(slot) +
                           " is past the 2 entrance kinds: the player drops in\n");
        EXPECT_TRUE(in(ST_ENTRANCE));
        EXPECT_EQ(p->mStep, 0);
        EXPECT_EQ(p->mSubStep, 2) << "the plain drop-in";
    }
}

TEST_F(EventTest, EventKindsAndSubStepsPastTheirTablesRunNothing) {
    g_game.special = {{kPlayerSubSteps_special[0], 0}, {kPlayerSubSteps_special[1], 0}, {kPlayerSubSteps_special[2], 0}};
    bind_game();
    p->mSpecialKind = 1;
    p->mStep = 0;
    EXPECT_EQ(player_special_entry_run(p), 1);
    EXPECT_EQ(p->mStep, 26) << "kind 1's entry is the look";
    for (u8 kind : {u8(3), u8(17), u8(255)}) {
        SCOPED_TRACE(int(kind));
        p->mSpecialKind = kind;
        p->mStep = 99;
        testing::internal::CaptureStderr();
        EXPECT_EQ(player_special_entry_run(p), 0);
        player_special_entry_run(p);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "[player] event kind " + std::to_string(kind) +
                           " is past the 3 kinds of the event table: no entry runs\n");
        EXPECT_EQ(p->mStep, 99);
    }
    // An event animation past the game's table plays none.
    g_game.event_anims = {1, 2, 3, 4};
    bind_game();
    p->mStep = 5;
    testing::internal::CaptureStderr();
    p->EventEnterByTable();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[player] event animation 7 is past the 4 event animations: none plays\n");
    EXPECT_EQ(p->mStep, 12);
    // A sub-step past the entrance's seven.
    g_game.kinds = {3};
    bind_game();
    p->StartEntrance(0);
    p->mSubStep = 9;
    testing::internal::CaptureStderr();
    main_once();
    main_once();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[player] entrance sub-step 9 is past the 7 sub-steps: it does nothing\n");
    EXPECT_TRUE(in(ST_ENTRANCE));
}

// ---- Through the Player's own start and frame ----

// The spawn word's entrance slot picks the kind; the player drops from the
// entrance's height onto the level mesh, lands, finishes the landing
// animation and walks.
TEST_F(EventTest, TheSpawnWordsEntranceSlotBringsThePlayerInAndItWalks) {
    g_game.kinds = {0, 3};
    bind_game();
    game_entry_reason_set(1);
    p->position = {0, 250 * U, 0};
    p->prevPosition = p->mPrevPos = p->position;
    p->param = (1u << 8) | 0;  // entrance slot 1, player 0, character 0
    testing::internal::CaptureStderr();
    p->InitResources();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(in(ST_ENTRANCE));
    EXPECT_EQ(p->mStep, 3);
    EXPECT_EQ(p->mIsNoControl, 1);
    bool landed = false;
    for (int i = 0; i < 200 && in(ST_ENTRANCE); ++i) {
        frame();
        landed |= p->mSubStep >= 1;
    }
    EXPECT_TRUE(landed);
    EXPECT_TRUE(in(ST_WALK));
    EXPECT_EQ(p->position.y, 0);
    EXPECT_EQ(p->mEntranceDone, 1);
}

}  // namespace
}  // namespace ground

// The game code's entry: quiet asks for no sound; a fifth character is refused.
namespace ground {
namespace {

TEST_F(EventTest, TheGameCodesChangeEntryIsQuietOnAskAndRefusesAFifthCharacter) {
    p->param = 0;
    testing::internal::CaptureStderr();
    player_begin_character_change(p, 5, 0, false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[player] a change to character 5 asked for; there are four characters: none runs\n");
    EXPECT_EQ(p->mChangePhase, 0);
    player_begin_character_change(p, 1, 0, true);
    EXPECT_EQ(p->mChangePhase, 0x8001);
    EXPECT_TRUE(g_game.interface_sounds.empty());
}

// An item's extra body during a change to Brusk completes the change at once:
// both characters' parts drawn as loaded again (highlight off, colour words
// back) and Brusk's body texture animation restarted from its file; a change
// to another character refuses the form and keeps the change's drawing.
TEST_F(EventTest, TheExtraBodyDuringAChangeToBruskRestoresBothCharactersDrawing) {
    struct Case {
        u8 to;
        bool completes;
    };
    // In the program's image: the table's words hold 32 bits.
    alignas(4) static u8 texture_file[16];
    static SharedFilePtr tex_records[4];
    for (const Case c : {Case{kBrusk, true}, Case{kGarro, false}}) {
        SCOPED_TRACE(int(c.to));
        next_case();
        for (int k = 0; k < 4; ++k) {
            tex_records[k] = SharedFilePtr{};
            tex_records[k].data = texture_file;
            g_game.bodyTexAnim[k] = &tex_records[k];
        }
        // Every body's first material shows a picture (its colour word as
        // loaded), saved as loading saves it.
        constexpr u32 saved_param = 0x1E0A5000;
        for (u32 ch = 0; ch < 4; ++ch) {
            Model* m = p->mBodyModels[ch].get();
            ASSERT_NE(m->data.materials.get(), nullptr);
            m->data.materials.get()[0].teximage_param = saved_param;
            p->mMatBuffers[0][ch] = m->SaveTexImageParams();
        }
        const Model* body_of_to = p->mBodyModels[c.to].get();
        const Model* body_of_from = p->mBodyModels[kPello].get();
        p->mCharacter = kPello;
        p->param = kPello;
        p->mTexSeqs[c.to].file = nullptr;
        p->BeginCharacterChange(c.to, 0);
        // Into phase 4: both bodies in the highlight mode, flashed off.
        for (int i = 0; i < 100 && (p->mChangePhase & 7) != 4; ++i) p->UpdateCharacterChange();
        ASSERT_EQ(p->mChangePhase & 7, 4);
        for (const Model* m : {body_of_to, body_of_from})
            ASSERT_EQ(m->data.materials.get()[0].teximage_param, 0u);
        ASSERT_EQ(body_of_to->data.materials.get()[0].polygon_attr & 0x30, 0x20u);
        EXPECT_EQ(p->StartExtraBodyForm(), c.completes ? 0 : 1);
        if (c.completes) {
            EXPECT_EQ(p->mChangePhase, 0);
            EXPECT_EQ(p->CurrentCharacter(), kBrusk);
            EXPECT_EQ(p->mExtraBodyForm, 1);
            for (const Model* m : {body_of_to, body_of_from}) {
                EXPECT_EQ(m->data.materials.get()[0].polygon_attr & 0x30, 0u);
                EXPECT_EQ(m->data.materials.get()[0].teximage_param, saved_param);
            }
            EXPECT_EQ(p->mTexSeqs[kBrusk].file.get(), texture_file) << "Brusk's texture animation from its file";
        } else {
            EXPECT_NE(p->mChangePhase & 7, 0) << "the change goes on";
            EXPECT_EQ(p->mExtraBodyForm, 0);
            EXPECT_EQ(body_of_to->data.materials.get()[0].polygon_attr & 0x30, 0x20u);
            EXPECT_EQ(body_of_to->data.materials.get()[0].teximage_param, 0u);
        }
        for (u32 ch = 0; ch < 4; ++ch) {
            Deallocate(p->mMatBuffers[0][ch].get());
            p->mMatBuffers[0][ch] = nullptr;
        }
        for (int k = 0; k < 4; ++k) g_game.bodyTexAnim[k] = nullptr;
    }
}

}  // namespace
}  // namespace ground

// The mode routines as ST_SPECIAL's frame calls them: the water float keeps
// the player 80.0 under the surface only in water; the walk's wait hands over
// to the walk at speed 10.0; a mode past 26 runs nothing.
namespace ground {
namespace {

// Mode 26 turns the head toward the event point and answers 0, so the
// animation runs on; with the narrow-return hook installed it reports that
// answer under the routine's name, and without it nothing is reported.
std::vector<std::string> g_mode26_reports;
void record_report(u32 raw, u32 received, int kind, const char* name, const void*) {
    // The maths wrappers the look calls report too; only the mode's own
    // reports are kept.
    if (std::string(name).rfind("func_ov002_", 0) != 0) return;
    g_mode26_reports.push_back(std::to_string(raw) + "/" + std::to_string(received) + "/" + std::to_string(kind) +
                               " " + name);
}

TEST_F(EventTest, Mode26LooksAtThePointAndReportsItsAnswerToAnInstalledHook) {
    g_mode26_reports.clear();
    p->mEventPoint = {0, 400 * U, 400 * U};
    p->mTurnRate = 0;
    EXPECT_EQ(p->RunSpecialMode(26), 0);
    EXPECT_TRUE(g_mode26_reports.empty()) << "no hook, no report";
    narrowret_hook_install(record_report);
    EXPECT_EQ(p->RunSpecialMode(26), 0);
    narrowret_hook_install(nullptr);
    EXPECT_EQ(g_mode26_reports, std::vector<std::string>{"0/0/1 func_ov002_020c84b0"});
    EXPECT_EQ(p->mHeadLookMode, 3);
    EXPECT_NE(p->mTurnRate, 0) << "the head turns toward the point above";
}

TEST_F(EventTest, TheFramesModeRoutinesFloatInWaterOnlyAndWalkAfterTheWait) {
    struct Case {
        u8 in_water;
        fx32 y, expect_y;
    };
    for (const Case c : {Case{1, 50 * U, 20 * U}, Case{1, 0, 0}, Case{0, 50 * U, 50 * U}}) {
        SCOPED_TRACE(int(c.in_water) * 100 + (c.y >> 12));
        p->mInWater = c.in_water;
        p->mWaterY = 100 * U;
        p->position.y = c.y;
        p->velocity.y = 0;
        p->SpecialWaterFloat();
        EXPECT_EQ(p->position.y, c.expect_y);
        if (c.in_water && c.y > 20 * U) EXPECT_LE(p->velocity.y, 0) << "no rise past the line 80.0 under the surface";
        if (!c.in_water) EXPECT_EQ(p->velocity.y, 0) << "out of water nothing floats";
    }
    p->mTimer = 3;
    p->mStep = 14;
    EXPECT_EQ(p->RunSpecialMode(14), 0);
    EXPECT_EQ(p->mStep, 14);
    p->mTimer = 0;
    p->RunSpecialMode(14);
    EXPECT_EQ(p->mStep, 15);
    EXPECT_EQ(p->horzSpeed, 10 * U);
    p->mStep = 40;
    EXPECT_EQ(p->RunSpecialMode(40), 0);
    EXPECT_EQ(p->mStep, 40);
}

}  // namespace
}  // namespace ground
