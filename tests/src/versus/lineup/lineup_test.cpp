// The versus lineup stage: its seating and profile registration, the runners
// walking to the joined players' places, the local runner's wave and marker,
// the jump into the picture with the camera following, the results' poses,
// and the bounds on what the link and the overlay's tables hand it.
#include <string>

#include "hal/cartridge/load_file.h"
#include "hosting/init/init_services.h"
#include "hosting/models/model_seats.h"
#include "hosting/models/model_services.h"
#include "hosting/seats/slots.h"
#include "src/files/shared_file.h"
#include "render/raster/raster.h"
#include "src/framework/process_list.h"
#include "src/g3d/g3.h"
#include "tests/src/versus/lineup/lineup_world.h"

namespace {

using namespace lineup;

// Lets a test look for its own line among whatever else the captured stderr holds.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---- Hosting ----

TEST_F(LineupTest, TheSeatRegistersTheFactoryAt346AndSeatsTheOverlaysTable) {
    World& w = world();
    EXPECT_EQ(profile_record(kProfileUnknownVsEntry), &w.spawn);
    EXPECT_EQ(w.spawn.factory.get(), &UnknownVsEntry_Factory);
    EXPECT_TRUE(vs_lineup_registered());
    const ProcessSeat& host = ProcessUnit<UnknownVsEntry_row>::table();
    // Slots 13 to 15 are the exception in this table of 18: the seat leaves the cartridge's words
    // there, while the other fifteen slots must hold the host's words.
    for (u32 i = 0; i < 18; ++i) {
        if (i >= 13 && i <= 15)
            EXPECT_EQ(w.vtable[i], w.vtableRom[i]) << "slot " << i << " keeps the cartridge's word";
        else
            EXPECT_EQ(w.vtable[i], host.word[i]) << "slot " << i << " takes its host method";
        // The three kept slots put a constant 1 in place of the host word, so the check for zero
        // bears only on slots the seat fills. An empty host word there would have passed the
        // comparison above and left the object with a null method.
        EXPECT_NE(i >= 13 && i <= 15 ? 1u : host.word[i], 0u);
    }
    hold_files();
    UnknownVsEntry* e = make(kVsLineupLobby);
    ASSERT_NE(e, nullptr);
    // The object stores its table as a 32-bit console address, so the host pointer is narrowed
    // before the comparison.
    EXPECT_EQ(e->seat, p32_narrow(w.vtable.data())) << "the object carries the overlay's table";
    EXPECT_EQ(e->profileId, kProfileUnknownVsEntry);
    // The runner state rows now hold host entries, the empty rows stay empty.
    for (u32 i = 0; i < kRunnerStates; ++i)
        EXPECT_EQ(w.states[i].function, vs_runner_state_entry(i) ? p32_narrow(reinterpret_cast<const void*>(
                                                                         vs_runner_state_entry(i)))
                                                                   : 0u)
            << "state row " << i;
}

// The seat compares each word with what the cartridge should hold before it replaces it. A word it
// does not know is reported and kept, and neither the remaining slots nor the profile registration
// depend on that one slot.
TEST_F(LineupTest, APlantedTableWordIsReportedAndLeftStandingAndSetUpGoesOn) {
    World& w = world();
    // Kept so that the slot can be put back at the end: the table belongs to the world, and a
    // planted word left in it would be reported again by the next seating.
    const u32 kept = w.vtable[6];
    w.vtable[6] = 0x0219ABCDu;
    testing::internal::CaptureStderr();
    ProcessUnit<UnknownVsEntry_row>::seat();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(contains(err, "  [vs] ENTRY VTABLE slot 6 holds 0219abcd, the ROM says 0211c018 -- left standing, not "
                              "replaced\n"))
        << err;
    EXPECT_EQ(w.vtable[6], 0x0219ABCDu);
    EXPECT_EQ(w.vtable[9], ProcessUnit<UnknownVsEntry_row>::table().word[9]) << "the other slots are still seated";
    EXPECT_EQ(profile_record(kProfileUnknownVsEntry), &w.spawn) << "the registration goes on";
    w.vtable[6] = kept;
}

TEST_F(LineupTest, AWrongSpawnIdIsReportedAndNothingIsRegistered) {
    World& w = world();
    // The fixture has registered the profile already. Without emptying the entry first, the null
    // check at the end would find that earlier registration and say nothing about this seating.
    profile_table().get()[kProfileUnknownVsEntry] = nullptr;
    // One below the right id: the expected 0x15a of the message is 346.
    w.spawn.behaviorPriority = 345;
    testing::internal::CaptureStderr();
    ProcessUnit<UnknownVsEntry_row>::seat();
    const std::string err = testing::internal::GetCapturedStderr();
    // The right id goes back before the checks, so the record is whole again whatever they find.
    w.spawn.behaviorPriority = kProfileUnknownVsEntry;
    EXPECT_TRUE(contains(err, "says id 345, the derivation says 0x15a -- WRONG RECORD, not registered\n")) << err;
    EXPECT_EQ(profile_record(kProfileUnknownVsEntry), nullptr);
}

// ---- The lobby ----

TEST_F(LineupTest, RunnersWalkToThePlacesOfTheJoinedPlayers) {
    hold_files();
    UnknownVsEntry* e = make(kVsLineupLobby);
    ASSERT_NE(e, nullptr);
    World& w = world();
    // No player has been joined yet, so the places come from the table with one entry per slot and
    // not from the rows by player count.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(e->runners[k].position.x, w.startXFew[k]) << "alone: the per-slot table";
    join(3);
    VsLineupFollowPlayers(e);
    EXPECT_EQ(e->shownCount, 3);
    EXPECT_EQ(sounds().count(2, 297), 1) << "more players: the join sound";
    for (int k = 0; k < 4; ++k) {
        // A row has four places, at player count x 4 + ordinal. With three players the joined
        // slots take entries 12, 13 and 14, and the absent slot 3 takes entry 15, the row's place
        // for those who stand aside.
        const s32 want = w.startX[3 * 4 + (k < 3 ? k : 3)];
        EXPECT_EQ(e->runners[k].target.x, want) << "slot " << k;
        // A runner whose new place equals the one it already stands on has nowhere to walk and
        // must stay idle; the others start walking at once, before any step.
        EXPECT_EQ(e->runners[k].state, want == w.startXFew[k] ? u32(kRunnerIdle) : u32(kRunnerWalk)) << "slot " << k;
    }
    // More frames than the longest walk needs, so the checks below see the runners at rest:
    // exactly on the target, with no overshoot, and turned back to heading 0.
    step(e, 200);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(e->runners[k].position.x, e->runners[k].target.x) << "slot " << k << " stops at its place";
        EXPECT_EQ(e->runners[k].state, u32(kRunnerIdle)) << "slot " << k;
        EXPECT_EQ(e->runners[k].heading, 0) << "slot " << k << " faces the front again";
    }
    EXPECT_GT(sounds().count(0, world().footstep), 0) << "the walkers' footsteps";
    join(2);
    VsLineupFollowPlayers(e);
    EXPECT_EQ(sounds().count(2, 298), 1) << "fewer players: the leave sound";
    // Entry 11, the aside place of the row for two players: the row changes with the count even
    // for a slot that is no longer joined.
    EXPECT_EQ(e->runners[2].target.x, w.startX[2 * 4 + 3]) << "slot 2 left: it stands aside";
    EXPECT_EQ(e->shownCount, 2);
}

TEST_F(LineupTest, AWalkingRunnerDelaysTheLocalReadyAndTheWaveShowsTheMarker) {
    hold_files();
    // Set before the lineup is made, so that slot 1 and not slot 0 is the local runner throughout
    // the test.
    local_player_index_set(1);
    UnknownVsEntry* e = make(kVsLineupLobby);
    ASSERT_NE(e, nullptr);
    join(2);
    VsLineupFollowPlayers(e);
    // The answer 0 means not yet: nothing changes, the marker stays hidden and the caller has to
    // ask again on a later frame.
    EXPECT_EQ(VsLineupLocalReady(e, 1), 0) << "runners are still walking";
    EXPECT_EQ(e->markerShown, 0);
    step(e, 200);
    EXPECT_EQ(VsLineupLocalReady(e, 1), 1);
    EXPECT_EQ(e->markerShown, 1);
    EXPECT_EQ(e->runners[1].watcher, u32(kWatchLandNext)) << "the local runner waves";
    // A second call after success must answer 1 again, so a caller may repeat the question each
    // frame.
    EXPECT_EQ(VsLineupLocalReady(e, 1), 1) << "ready stays ready";
    step(e, 1);
    // Runner positions are eight times the scale of the model transforms, hence the division by 8.
    // The height adds 50 x 4096 = 204800, which is 50.0 in fixed point with 4096 as one.
    EXPECT_EQ(e->markerTransform.m[3][0], e->runners[1].position.x / 8);
    EXPECT_EQ(e->markerTransform.m[3][1], e->runners[1].position.y / 8 + 50 * 4096) << "50.0 above the runner";
    // Undoes the ready state as a whole: the marker, the wave and its watcher go together, so no
    // later landing can act on a wave that was called off.
    VsLineupLocalBackToIdle(e);
    EXPECT_EQ(e->markerShown, 0);
    EXPECT_EQ(e->runners[1].state, u32(kRunnerIdle));
    EXPECT_EQ(e->runners[1].watcher, u32(kWatchNone));
}

// The marker and the wave's watcher are checked straight after creation, with no step in between:
// the set-up itself makes the runner ready when the parameter asks for a rematch.
TEST_F(LineupTest, ARematchStartsWithTheLocalRunnerReady) {
    hold_files();
    UnknownVsEntry* e = make(kVsLineupRematch);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->markerShown, 1);
    EXPECT_EQ(e->runners[0].watcher, u32(kWatchLandNext));
}

// The choice is not simply the highest slot number: with all four joined slot 2 is followed and
// not slot 3, yet slot 3 is preferred to slot 0 when only those two are there.
TEST_F(LineupTest, TheJumpInFollowsTheRunnerOfTheHighestOfSlots213) {
    struct Case {
        bool joined[4];
        u8 followed;
    };
    const Case cases[] = {
        {{true, false, false, false}, 0}, {{true, true, false, false}, 1}, {{true, true, true, false}, 2},
        {{true, false, false, true}, 3},  {{true, true, true, true}, 2},
    };
    hold_files();
    for (const Case& c : cases) {
        UnknownVsEntry* e = make(kVsLineupLobby);
        ASSERT_NE(e, nullptr);
        // The flags are written one by one because the case of slots 0 and 3 leaves a gap between
        // the joined players.
        for (int k = 0; k < 4; ++k) world().joined[k] = c.joined[k];
        // Forced on beforehand, so that finding it at 0 afterwards proves that the start of the
        // jump hides the marker.
        e->markerShown = 1;
        VsLineupStartJumpIn(e);
        EXPECT_EQ(e->followed, c.followed);
        EXPECT_EQ(e->phase, 1);
        EXPECT_EQ(e->markerShown, 0);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(e->runners[k].state, c.joined[k] ? u32(kRunnerJumpWait) : u32(kRunnerIdle)) << "slot " << k;
    }
}

TEST_F(LineupTest, JoinedRunnersTurnRunJumpAndSplashIntoThePicture) {
    hold_files();
    join(2);
    UnknownVsEntry* e = make(kVsLineupLobby);
    ASSERT_NE(e, nullptr);
    VsLineupStartJumpIn(e);
    // That is -1000.0 in fixed point, or -125 units at the models' scale after the division by 8.
    EXPECT_EQ(e->runners[0].jumpPoint.z, -4096000);
    EXPECT_EQ(e->runners[0].jumpPoint.x, world().jumpX[2 * 4 + 0]);
    // The wait before a runner sets off differs from runner to runner, so only its bound is
    // checked: 0 to 15 frames.
    EXPECT_LT(e->runners[0].waitTimer, 16);
    int frame = 0;
    while (e->phase != 2 && frame < 100) step(e, 1), ++frame;
    // An assertion and not an expectation: the loop above also ends after 100 frames, and the
    // running checks below would mean nothing if phase 2 had not been reached.
    ASSERT_EQ(e->phase, 2) << "every joined runner got to its place";
    EXPECT_EQ(e->runners[0].state, u32(kRunnerRun));
    EXPECT_EQ(e->runners[1].state, u32(kRunnerRun));
    EXPECT_EQ(e->runners[2].state, u32(kRunnerIdle)) << "an absent slot stays";
    const fx32 eye_before = e->eye.z;
    int splashes = 0;
    bool ripple_restarted = false;
    // Runner 1 is the one to wait for, since with two players the camera follows it. The limit of
    // 400 frames ends the loop if it never gets there; the check after the loop then fails.
    for (frame = 0; frame < 400 && e->runners[1].state != kRunnerGone; ++frame) {
        const u16 counter_before = e->surface.counter;
        step(e, 1);
        for (int k = 0; k < 2; ++k)
            if (e->runners[k].splash) {
                // The splash flag stands only in the frame of the splash, so counting it once a
                // step gives the number of splashes; the separate splashed flag stays set and is
                // checked at the end.
                ++splashes;
                // The splash sets the counter and the same step already takes one off, so a value
                // of 100 is not seen from outside.
                EXPECT_EQ(e->surface.counter, 99) << "the ripple starts at 100 and the step counts it down";
                if (counter_before > 0) ripple_restarted = true;
            }
        if (e->runners[1].state == kRunnerRun) {
            // Worked through: a runner at z -4096000 gives -163840 + 327680 = 163840, so the eye
            // would have gone from 80.0 to 40.0. The rule is checked only while the runner is
            // running, as other states move the camera differently.
            EXPECT_EQ(e->eye.z, e->runners[1].position.z / 25 + 80 * 4096) << "the eye follows runner 1";
        }
    }
    EXPECT_EQ(e->runners[1].state, u32(kRunnerGone));
    EXPECT_EQ(splashes, 2) << "each runner splashes once";
    EXPECT_EQ(sounds().count(2, 289), 2);
    EXPECT_TRUE(e->runners[0].splashed && e->runners[1].splashed);
    EXPECT_NE(e->eye.z, eye_before);
    (void)ripple_restarted;
    // Once gone, the eye rises towards 179200 by 102/4096 of the way a frame.
    const fx32 y = e->eye.y;
    step(e, 1);
    // For example, an eye at 81920 (20.0) is 97280 short of 179200 and rises by 97280 x 102 >> 12
    // = 2422 in one frame. The steps shrink as the gap closes.
    EXPECT_EQ(e->eye.y, y + fx32((s64(179200) - y) * 102 >> 12));
    // The target is kept at the eye's height, so the view stays level while it rises.
    EXPECT_EQ(e->target.y, e->eye.y);
}

TEST_F(LineupTest, AFrozenLineupDoesNothing) {
    hold_files();
    UnknownVsEntry* e = make(kVsLineupLobby);
    ASSERT_NE(e, nullptr);
    join(2);
    VsLineupFollowPlayers(e);
    // Frozen after the walk was ordered, so the runner has a pending walk: its state must still
    // say so after 30 frames, with neither place nor heading touched.
    vs_lineup_set_frozen(e, true);
    const Vec3 at = e->runners[0].position;
    step(e, 30);
    EXPECT_EQ(e->runners[0].position.x, at.x);
    EXPECT_EQ(e->runners[0].state, u32(kRunnerWalk));
    EXPECT_EQ(e->runners[0].heading, 0) << "not even turned";
    vs_lineup_set_frozen(e, false);
    step(e, 1);
    // One step is enough to see the turn but not to judge the walk, because the runner turns
    // first; the position is looked at ten steps later.
    EXPECT_NE(e->runners[0].heading, 0) << "it turns towards its place first";
    step(e, 10);
    EXPECT_NE(e->runners[0].position.x, at.x);
}

// ---- The results ----

TEST_F(LineupTest, TheResultsPoseTheWinnersAndTheLosers) {
    hold_files();
    join(4);
    // The winner has to be known before the first step, since that is when each runner's chooser
    // state picks its pose.
    world().winner[1] = true;
    UnknownVsEntry* e = make(kVsLineupResults);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->marker.data.file.get(), nullptr) << "no marker in the results";
    for (const VsRunner& r : e->runners) EXPECT_EQ(r.state, u32(kRunnerPoseChooser));
    step(e, 1);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(e->runners[k].state, k == 1 ? u32(kRunnerWinnerPose) : u32(kRunnerLoserPose)) << "slot " << k;
    // The winner passes frame 20 of its pose: the first time it only marks it,
    // the next time it calls out and stands idle.
    int frames = 0;
    while (e->runners[1].state == kRunnerWinnerPose && frames < 100) step(e, 1), ++frames;
    EXPECT_EQ(e->runners[1].state, u32(kRunnerIdle));
    // The pose starts at frame 0 and repeats every 40 frames, so frame 20 is passed after 20 steps
    // and again after 60.
    EXPECT_EQ(frames, 60) << "two passes of frame 20 of a 40-frame pose";
    ASSERT_EQ(sounds().count(1, 28), 1);
    for (const Sounds::Played& p : sounds().played)
        if (p.bank == 1) EXPECT_EQ(p.slot, 1u) << "the winner's own voice";
    int effects = 0;
    for (u32 effect : sounds().effects) effects += effect == 320;
    // Only the presence of the effect is checked, as it may be started many times while the loop
    // runs.
    EXPECT_GT(effects, 0) << "the losers' effect over their heads";
}

// Only three players are joined, yet all four runners are checked: the pose depends on the winner
// flag alone, so the empty slot strikes a loser pose too.
TEST_F(LineupTest, WithNoWinnerEveryRunnerStrikesALoserPose) {
    hold_files();
    join(3);
    UnknownVsEntry* e = make(kVsLineupResults);
    ASSERT_NE(e, nullptr);
    step(e, 1);
    for (const VsRunner& r : e->runners) EXPECT_EQ(r.state, u32(kRunnerLoserPose));
    // The loser poses follow the pose byte's pairs of bits: 0xE4 is 0, 1, 2, 3.
    vs_pose_cache_clear();
    // One byte serves four takes, so the fifth needs a fresh byte and begins at 0 again. The cache
    // is emptied first because runners posed earlier in the test have already taken from it.
    for (u32 want : {0u, 1u, 2u, 3u, 0u, 1u}) EXPECT_EQ(vs_pose_cache_take(), want);
}

// ---- Bounds ----

TEST_F(LineupTest, OrdinalsAndCountsFromTheLinkAreBoundedToTheFourSlots) {
    World& w = world();
    struct Case {
        int players;
        u8 ordinal;
        s32 want;
    };
    const Case cases[] = {
        {2, 0, w.startX[8]}, {2, 1, w.startX[9]},   {2, 255, w.startX[11]}, {2, 7, w.startX[11]},
        {9, 2, w.startX[18]}, {0, 0, w.startXFew[0]}, {1, 0, w.startXFew[0]},
    };
    // Traced: ordinal 255 or 7 with two players is held to 3, giving entry 2 x 4 + 3 = 11. Nine
    // players are held to four, giving 4 x 4 + 2 = 18. With no player or one, the ordinal is not
    // used and slot 0 takes its own entry of the per-slot table.
    for (const Case& c : cases) {
        w.players = c.players;
        w.ordinal[0] = c.ordinal;
        EXPECT_EQ(VsLineupStartX(0), c.want) << c.players << " players, ordinal " << int(c.ordinal);
    }
    // A slot outside 0 to 3 answers 0 and reads no table, and a null lineup is likewise answered
    // with 0, as not ready.
    EXPECT_EQ(VsLineupStartX(-1), 0);
    EXPECT_EQ(VsLineupStartX(4), 0);
    EXPECT_EQ(VsLineupLocalReady(nullptr, 0), 0);
}

TEST_F(LineupTest, ADamagedPictureIsRefusedWithOneLineAndTheLineupStillStands) {
    std::vector<u8> damaged = synthetic_model::bmd();
    // Cut to 40 bytes, so the file still opens like a model but ends before its contents.
    damaged.resize(40);
    hold_files(&damaged);
    testing::internal::CaptureStderr();
    s32 init = 0;
    UnknownVsEntry* e = make(kVsLineupLobby, &init);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(e, nullptr);
    // The picture is the one file the lineup can do without: the set-up still answers 1, the
    // texture parameter stays 0 and the grid keeps its 400 points.
    EXPECT_EQ(init, 1);
    EXPECT_TRUE(contains(err, "the lineup's picture (file id 0x8418)")) << err;
    EXPECT_EQ(e->surface.texImageParam, 0u);
    EXPECT_EQ(e->surface.pointCount, 400);
}

TEST_F(LineupTest, WithoutTheRunnersShadowTheSetUpFails) {
    hold_files();
    // Taken away after the files are held, so the shadow is the only thing the set-up lacks.
    shadow_cylinder_file() = nullptr;
    testing::internal::CaptureStderr();
    // Starts at 1, so the 0 checked below must have come from the set-up itself.
    s32 init = 1;
    make(kVsLineupLobby, &init);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(init, 0);
}

// ---- The shadows ----

TEST_F(LineupTest, TheRunnersShadowsAreQueuedDrawnInTwoPassesAndTheListCloses) {
    hold_files();
    UnknownVsEntry* e = make(kVsLineupLobby);
    ASSERT_NE(e, nullptr);
    // The behaviour step puts the shadows on the list and the later draw consumes them, so a draw
    // without this step would find the list empty.
    slot_call<slot::Behavior>(e);
    int queued = 0;
    for (ShadowModel* s = shadow_list_head(); s; s = s->next.get()) {
        ++queued;
        // In fixed point the first two parameters are 80.0 and 500.0; the last one, 15, is the
        // opacity that turns up again in the polygon attributes below.
        EXPECT_EQ(s->params[0], 0x50000u);
        EXPECT_EQ(s->params[1], 2048000u);
        EXPECT_EQ(s->params[3], 15u);
    }
    EXPECT_EQ(queued, 4);
    // The list stays open until the shadows are drawn; only the draw closes it.
    EXPECT_FALSE(shadow_list_locked());
    ShadowModel::RenderAll();
    EXPECT_TRUE(shadow_list_locked()) << "the frame's shadows are drawn";
    const ModelData* data = e->runners[0].shadow.shared.get();
    ASSERT_NE(data, nullptr);
    // The attribute word is shared by both passes and holds what the last one wrote. The console
    // reserves polygon id 0 for a shadow's mask, so an id of 1 in bits 24 to 29 shows that the
    // visible pass ran after it.
    const u32 attr = data->materials[0].polygon_attr;
    EXPECT_EQ((attr >> 4) & 3, 3u) << "shadow polygon mode";
    EXPECT_EQ((attr >> 24) & 0x3F, 1u) << "the draw pass comes last";
    EXPECT_EQ((attr >> 16) & 0x1F, 15u) << "the entry's alpha";
    // Static, because a list that wrongly took the shadow would keep its address after this test
    // has returned.
    static ShadowModel late;
    late.Construct();
    static const Matrix4x3 m{};
    ShadowList_Add(&late, &m, 1, 1, 1, 1);
    EXPECT_NE(shadow_list_head(), &late) << "a closed list takes no more shadows";
}

}  // namespace

namespace {

using namespace lineup;

// The creation path the entry scene takes: by profile id through the profile
// table, its InitResources run by the create step.
TEST_F(LineupTest, CreationByProfileIdBuildsTheLineupAndRunsItsSetUp) {
    hold_files();
    join(2);
    ProcessManager::SeatLists();
    fBase_c* p = CreateProcessById(kProfileUnknownVsEntry, nullptr, kVsLineupRematch, 0);
    ASSERT_NE(p, nullptr);
    auto* e = static_cast<UnknownVsEntry*>(p);
    // This object comes from the game's own creation path and not from the fixture's make, so it
    // is added by hand to the objects the fixture keeps track of.
    made.push_back(e);
    EXPECT_EQ(p->profileId, kProfileUnknownVsEntry);
    EXPECT_EQ(p->param, kVsLineupRematch);
    EXPECT_EQ(p->state, kProcessCreated) << "its set-up ran and answered done";
    EXPECT_EQ(e->shownCount, 2);
    EXPECT_EQ(e->markerShown, 1) << "a rematch starts ready";
    // With two players runner 1 stands at entry 9 from the start: a lineup made when players are
    // already joined places them without a walk.
    EXPECT_EQ(e->runners[1].position.x, world().startX[2 * 4 + 1]);
    ProcessManager::SeatLists();
}

}  // namespace

namespace {

using namespace lineup;

int frame_triangles() {
    int n = 0;
    raster_frame_triangles(&n);
    return n;
}

// The frame's draw: the stage, the shadows, the runners and marker, then the
// picture's grid.
TEST_F(LineupTest, TheFrameDrawsTheStageTheRunnersAndThePicture) {
    hold_files();
    UnknownVsEntry* e = make(kVsLineupRematch);
    ASSERT_NE(e, nullptr);
    // Run before the draw so that the runners' shadows are queued for it.
    slot_call<slot::Behavior>(e);
    gx_reset();
    G3::InitDefaultState(31);
    EXPECT_EQ(slot_call<slot::Render>(e), 1);
    // The closed list shows that the shadows were drawn as part of this one call.
    EXPECT_TRUE(shadow_list_locked());
    const int models = frame_triangles();
    EXPECT_GT(models, 0);
    // The picture's grid is drawn by a call of its own, so the count taken before it separates the
    // models' triangles from the picture's.
    vs_surface_call(&e->surface, 2);
    EXPECT_GT(frame_triangles(), models) << "the picture's strips";
}

}  // namespace

namespace {

// A runner state row that holds neither the cartridge's word nor a host entry
// is a broken image: the seat stops the program. Run in a fresh copy of the
// program, whose seat has not run yet.
TEST(LineupSeatDeathTest, AStateRowWithAnUnknownWordStopsTheSeat) {
    // The threadsafe style starts the program anew for the child. The seat does its checks on the
    // first run, so a plain fork of a process that has already seated would not do.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            lineup::world().states[1].function = 0x02199990u;
            ProcessUnit<UnknownVsEntry_row>::seat();
        },
        "FATAL: UnknownVsEntry state 1: the sinit left 02199990/0, the ROM's own table says 0211a010/0 -- WRONG BYTES");
}

}  // namespace

namespace {

// The runners' bodies are blend-animated models. On the way into the lobby
// from the title no course actor has run, so nothing else has seated their
// table: the lineup's seat does, and every word a runner's body calls through
// holds an entry. Run in a fresh copy of the program, where nothing is seated.
TEST(LineupSeatDeathTest, TheSeatGivesTheRunnersBlendAnimatedModelsTheirTable) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child hands its verdict back as an exit code: 0 only if the table was empty before the
    // seat and every listed slot is filled after it. Checking both sides shows that it was this
    // seat that filled the table.
    EXPECT_EXIT(
        {
            using namespace model_slot;
            const ModelSeat& t = image_model_table(ModelTable::BlendModelAnim);
            const bool empty_before = t.word[DoSetFile::index] == 0 && t.word[Render::index] == 0;
            lineup::world();
            ProcessUnit<UnknownVsEntry_row>::seat();
            bool seated = true;
            for (int k : {Destroy::index, DestroyAndFree::index, DoSetFile::index, UpdateVerts::index,
                          Virtual10::index, Render::index, Virtual18::index, AnimPartDestroy::index,
                          AnimPartDestroyAndFree::index})
                seated = seated && t.word[k] != 0;
            std::exit(empty_before && seated ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// Only the address matters here: a host function that is neither the cartridge's word nor one of
// the lineup's entries.
s32 entry_seatings_own(void*) { return 7; }

// A row the versus entry's seating already gave a host entry stays as it is;
// the others take the lineup's entries. Run in a fresh copy of the program.
TEST(LineupSeatDeathTest, ARowTheEntrysSeatingFilledIsLeftStanding) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Three rows show the three outcomes: row 2 keeps the entry planted before the seat, row 1
    // takes the lineup's watcher and row 0, which has none, stays 0.
    EXPECT_EXIT(
        {
            lineup::World& w = lineup::world();
            const u32 theirs = p32_narrow(reinterpret_cast<const void*>(&entry_seatings_own));
            w.watchers[2].function = theirs;
            ProcessUnit<UnknownVsEntry_row>::seat();
            const bool kept = w.watchers[2].function == theirs;
            const bool others =
                w.watchers[1].function == p32_narrow(reinterpret_cast<const void*>(vs_runner_watcher_entry(1))) &&
                w.watchers[0].function == 0;
            std::exit(kept && others ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// The first seat builds the overlay's 23 file references and puts each one's
// exit-time release on the game's destructor chain, newest first, once; the
// count of faults found (run in a fresh copy of the program, whose seat has
// not run yet).
int file_reference_chain_faults() {
    lineup::world();
    // The head before the seat marks where the new nodes end, as the chain may already hold
    // others.
    const u32 before = game_dtor_chain_head();
    ProcessUnit<UnknownVsEntry_row>::seat();
    const u32 after = game_dtor_chain_head();
    ProcessUnit<UnknownVsEntry_row>::seat();
    // A second seating must leave the head where it was; a moved head would mean that the files
    // would be released twice at exit.
    int faults = game_dtor_chain_head() == after ? 0 : 1;
    // In order of construction. An id is 0x8000 plus the archive's slot in the bits from 10 up and
    // the member below them: 0x9C05 is member 5 of slot 7, and 0x8418 member 0x18 of slot 1.
    constexpr u16 kIds[] = {0x9C05, 0x8417, 0x8416, 0x80C4, 0x80C2, 0x8043, 0x804F, 0x804E, 0x8050, 0x8051, 0x8048, 0x8078,
                            0x841A, 0x841E, 0x8420, 0x8422, 0x8424, 0x8419, 0x8426, 0x841B, 0x841C, 0x841D, 0x8418};
    u32 at = after;
    // Walks from the last id back to the first, because each new node goes in at the head of the
    // chain.
    for (int i = 22; i >= 0; --i) {
        // The added 100 and the 1000 at the end tell a chain that is too short from one that is
        // too long, apart from the small counts of mismatched nodes.
        if (at == before) return faults + 100;  // fewer than 23 nodes
        const auto* node = reinterpret_cast<const GlobalDestructorNode*>(std::uintptr_t{at});
        faults += node->object == p32_narrow(vs_lineup_file(kIds[i])) ? 0 : 1;
        auto* release = reinterpret_cast<void (*)(void*)>(std::uintptr_t{node->destructor});
        // Cleared before each call, so that the id found afterwards was written by this node's
        // release and not left by the one before.
        SharedFilePtr::lastFileID = 0;
        release(reinterpret_cast<void*>(std::uintptr_t{node->object}));
        faults += SharedFilePtr::lastFileID == kIds[i] ? 0 : 1;
        at = node->next;
    }
    return faults + (at == before ? 0 : 1000);
}

// The fault count is printed as well as turned into the exit code, so a failing run shows which
// kind of fault it was.
TEST(LineupSeatDeathTest, TheFileReferencesGoOnTheDestructorChainAtTheFirstSeat) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const int faults = file_reference_chain_faults();
            std::fprintf(stderr, "chain faults: %d\n", faults);
            std::exit(faults == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "chain faults: 0\n");
}

}  // namespace
