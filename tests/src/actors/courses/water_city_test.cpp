// The water city's objects through the program's own registry rows: the
// eight seat builders' tables and the module's once block, the water that
// takes its height from the entry setting, moves to its target and keeps its
// mesh only while its area is shown, the diamonds that give it a target, the
// planks of an event bit, the two lifts, and the module's set-ups of the
// shared rotating and floating platforms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "hal/cartridge/load_file.h"
#include "hosting/seats/base_templates.h"
#include "hosting/seats/common_actor_entries.h"
#include "hosting/seats/slots.h"
#include "src/actors/castle/clock.h"
#include "src/actors/common/rotating_platform.h"
#include "src/actors/courses/floating_raft.h"
#include "src/actors/courses/water_city.h"
#include "src/collision/bgw.h"
#include "src/files/shared_file.h"
#include "src/framework/fx_math.h"
#include "src/framework/process_create.h"
#include "src/framework/process_list.h"
#include "src/actors/castle/bird.h"
#include "src/player/player.h"
#include "src/stage/stage_words.h"
#include "tests/support/registered_class.h"
#include "tests/src/actors/courses/water_city_world.h"
#include "tests/support/game_data_fixture.h"

namespace {

using namespace water_city_world;
using namespace slot;

// Narrows an address to 32 bits, the width of a class table's slot, so that a slot can be compared
// directly with a function of this program.
template <class F> u32 word_of(F* f) { return static_cast<u32>(reinterpret_cast<std::uintptr_t>(f)); }
// An object's seat is the address of its class table held as an integer. The words found there are
// indexed by slot number throughout these tests.
const u32* table_of(const dActor_c* a) { return reinterpret_cast<const u32*>(std::uintptr_t{a->seat}); }
bool registered(dBgActor_c* a) { return dBgW::IsRegistered(&a->mesh); }

using WaterCity = World;

// ---- The seats and the once block ----

TEST_F(WaterCity, EachBuilderWritesTheBaseFillerTheUnitsTrapsAndItsOwnSlots) {
    // One row for each builder. The words field is 32 for a table that has a slot 31 and 31 for
    // the diamond's, whose slot 31 must not be read.
    struct Case {
        u16 id;
        fBase_c* (*create)();
        int words;
        std::set<int> own;     // the slots the class writes over the filler's
        bool shared_dtor;      // the dBgActor_c census and deleting destructor
    };
    // Slots 0, 3, 6 and 9 are InitResources, CleanupResources, Behavior and Render, and 16 and 17
    // are the two destructors. Every class here writes these six.
    const std::set<int> main = {0, 3, 6, 9, 16, 17};
    std::set<int> solid = main;
    solid.insert(31);
    const Case cases[] = {
        {kProfileArrowLift, unit_factory<daObjWc_Obj02_c_row>(), 32, solid, true},
        {kProfileCageLift, unit_factory<daObjWc_Obj05_c_row>(), 32, solid, true},
        {kProfileFloatRectangle, unit_factory<FloatOnWaterPlatformTidRectangle_row>(), 32, solid, true},
        {kProfileFloatSquare, unit_factory<FloatOnWaterPlatformTidSquare_row>(), 32, solid, true},
        {kProfileRotatingPlatformTid, unit_factory<RotatingPlatformTid_row>(), 32, solid, true},
        {kProfileSwitchPlank, unit_factory<daObjWc_Obj04_c_row>(), 32, solid, false},
        {kProfileWaterDiamond, unit_factory<daObjWc_Obj03_c_row>(), 31, main, false},
        {kProfileTidWater, unit_factory<daObjWc_Mizu_c_row>(), 32, solid, false},
    };
    // The base template gives the reference words: a slot that a class does not own must still
    // hold exactly what the template put there.
    BgActorSeat filler{};
    default_base_template(filler);
    std::set<u32> traps13, traps14, own_dtors;
    u32 shared16 = 0, shared17 = 0;
    on_low_stack([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            // The factory is called directly here, not through Actor::Spawn, so the profile id and
            // parent node have to be set before each create.
            SetCreateGlobals(c.id, &scene->treeNode, 0, 2);
            auto* a = static_cast<dActor_c*>(c.create());
            ASSERT_NE(a, nullptr);
            const u32* t = table_of(a);
            for (int k = 0; k < 31; ++k) {
                // Slots 13 and 14 match neither rule, being neither the class's own nor the
                // filler's. They are collected here and compared with the filler after the loop.
                if (k == 13 || k == 14) continue;
                if (c.own.count(k)) {
                    EXPECT_NE(t[k], 0u) << "slot " << k;
                    EXPECT_NE(t[k], filler.word[k]) << "slot " << k << " is the class's own";
                }
                else EXPECT_EQ(t[k], filler.word[k]) << "slot " << k << " is the filler's";
            }
            traps13.insert(t[13]);
            traps14.insert(t[14]);
            // The loop above ends at slot 30, so slot 31 is checked separately, and only for the
            // tables that are long enough to have it.
            if (c.words == 32) EXPECT_EQ(t[31], word_of(&dbgactor_slot31_entry));
            if (c.shared_dtor) {
                // The first row with the shared destructors supplies the reference pair, and the
                // later shared rows must repeat it.
                if (!shared16) shared16 = t[16], shared17 = t[17];
                EXPECT_EQ(t[16], shared16) << "the dBgActor_c census";
                EXPECT_EQ(t[17], shared17);
            } else {
                // The insert reports false for a word already in the set, so the plank, the
                // diamond and the water must each have a different slot 16.
                EXPECT_TRUE(own_dtors.insert(t[16]).second) << "a census of its own";
            }
            a->MarkForDestruction();
        }
    });
    for (u32 w : traps13) EXPECT_NE(w, filler.word[13]) << "the unit's trap, not the filler's";
    for (u32 w : traps14) EXPECT_NE(w, filler.word[14]);
    // Checked after the loop, when shared16 is sure to be set: none of the three separate
    // destructors may be the shared one.
    EXPECT_EQ(own_dtors.count(shared16), 0u);
    frames(2);
}

TEST_F(WaterCity, TheUnitsTrapsNameTheUnitTheSlotAndTheActor) {
    // In this style the child process runs the test again from its start instead of going on from
    // a fork, so the child builds a lift of its own before it makes the fatal call.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    dActor_c* lift = nullptr;
    on_low_stack([&] {
        SetCreateGlobals(kProfileArrowLift, &scene->treeNode, 0, 2);
        lift = static_cast<dActor_c*>(unit_factory<daObjWc_Obj02_c_row>()());
    });
    ASSERT_NE(lift, nullptr);
    // The expected text is a regular expression, which is why the parentheses around the actor id
    // are escaped.
    EXPECT_DEATH(slot_call<Virtual34>(lift, 0u, static_cast<Heap*>(nullptr)),
                 "UNHOSTED: ov029 vtable slot 13 is not hosted \\(actor id 96 ARROW_LIFT\\)");
    EXPECT_DEATH(slot_call<Virtual38>(lift, 0u, static_cast<Heap*>(nullptr)),
                 "UNHOSTED: ov029 vtable slot 14 is not hosted \\(actor id 96 ARROW_LIFT\\)");
    // The fatal calls ended only the child processes. This process still holds its lift and has to
    // remove it.
    lift->MarkForDestruction();
    frames(2);
}

TEST_F(WaterCity, TheSlotsLeadToTheBodiesTheTableNames) {
    on_low_stack([&] {
        // Builds one object just to read its table's address. The table belongs to the class and
        // not to the object, so the pointer is still good after the object is marked for
        // destruction.
        auto table = [&](u16 id, fBase_c* (*create)()) {
            SetCreateGlobals(id, &scene->treeNode, 0, 2);
            auto* a = static_cast<dActor_c*>(create());
            const u32* t = table_of(a);
            a->MarkForDestruction();
            return t;
        };
        // Bird's Render entry serves as the reference for the common model draw. Slot 9 either
        // equals it or shows that the class has a draw of its own.
        const u32 model_draw = word_of(entry<Render, &Bird::Render>);
        const u32* arrow = table(kProfileArrowLift, unit_factory<daObjWc_Obj02_c_row>());
        EXPECT_EQ(arrow[0], word_of(entry<InitResources, &daObjWc_Obj02_c::InitResources>));
        EXPECT_EQ(arrow[9], model_draw) << "the common model draw";
        const u32* cage = table(kProfileCageLift, unit_factory<daObjWc_Obj05_c_row>());
        EXPECT_NE(cage[9], model_draw) << "the probe first";
        for (auto [id, create] : {std::pair{kProfileFloatRectangle, unit_factory<FloatOnWaterPlatformTidRectangle_row>()},
                                  std::pair{kProfileFloatSquare, unit_factory<FloatOnWaterPlatformTidSquare_row>()}}) {
            const u32* f = table(id, create);
            EXPECT_EQ(f[3], word_of(entry<CleanupResources, &daObjKi_Ita_c::CleanupResources>)) << id;
            EXPECT_EQ(f[6], word_of(entry<Behavior, &daObjKi_Ita_c::Behavior>)) << id;
            EXPECT_EQ(f[9], model_draw) << id;
        }
        const u32* rect = table(kProfileFloatRectangle, unit_factory<FloatOnWaterPlatformTidRectangle_row>());
        const u32* square = table(kProfileFloatSquare, unit_factory<FloatOnWaterPlatformTidSquare_row>());
        // The two floating profiles share cleanup, behavior and draw, as checked above, and differ
        // in slot 0.
        EXPECT_NE(rect[0], square[0]) << "a set-up of its own for each profile";
        const u32* rotating = table(kProfileRotatingPlatformTid, unit_factory<RotatingPlatformTid_row>());
        EXPECT_EQ(rotating[6], word_of(entry<Behavior, &RotatingPlatform::Behavior>));
        EXPECT_EQ(rotating[9], model_draw);
        EXPECT_EQ(table(kProfileWaterDiamond, unit_factory<daObjWc_Obj03_c_row>())[9], model_draw);
        const u32* plank = table(kProfileSwitchPlank, unit_factory<daObjWc_Obj04_c_row>());
        EXPECT_NE(plank[9], model_draw) << "the plank's own draw";
        const u32* water = table(kProfileTidWater, unit_factory<daObjWc_Mizu_c_row>());
        EXPECT_EQ(water[0], word_of(entry<InitResources, &daObjWc_Mizu_c::InitResources>));
        EXPECT_EQ(water[3], word_of(entry<CleanupResources, &daObjWc_Mizu_c::CleanupResources>));
        EXPECT_EQ(water[6], word_of(entry<Behavior, &daObjWc_Mizu_c::Behavior>));
        EXPECT_EQ(water[9], word_of(entry<Render, &daObjWc_Mizu_c::Render>));
    });
    frames(2);
}

TEST_F(WaterCity, TheOnceBlockMadeEachFileReferenceOnceAcrossTheEightBuilders) {
    // Every reference's release is on the game's destructor chain exactly once.
    auto chain_count = [](const SharedFilePtr* f) {
        // The guard ends the walk after 100000 nodes, so a chain that loops back on itself gives a
        // failed count instead of a hang.
        int n = 0, guard = 0;
        for (auto* node = reinterpret_cast<const GlobalDestructorNode*>(std::uintptr_t{game_dtor_chain_head()});
             node && guard < 100000; node = reinterpret_cast<const GlobalDestructorNode*>(std::uintptr_t{node->next}), ++guard)
            n += node->object == static_cast<u32>(reinterpret_cast<std::uintptr_t>(f));
        return n;
    };
    EXPECT_TRUE(ModuleDataUnit<Ov029Data>::ran());
    // The head is kept before all eight seat functions run again. If it is the same afterwards,
    // none of them put a new release on the front of the chain.
    const u32 head = game_dtor_chain_head();
    for (void (*seat)() : {&unit_seat<daObjWc_Obj02_c_row>, &unit_seat<daObjWc_Obj05_c_row>, &unit_seat<FloatOnWaterPlatformTidRectangle_row>,
                           &unit_seat<FloatOnWaterPlatformTidSquare_row>, &unit_seat<RotatingPlatformTid_row>, &unit_seat<daObjWc_Obj04_c_row>,
                           &unit_seat<daObjWc_Obj03_c_row>, &unit_seat<daObjWc_Mizu_c_row>})
        seat();
    EXPECT_EQ(game_dtor_chain_head(), head) << "the builders found the block done";
    for (u16 h : kWaterCityFiles) {
        SharedFilePtr* f = water_city_file(h);
        ASSERT_NE(f, nullptr) << h;
        EXPECT_EQ(chain_count(f), 1) << h;
        // Made from the handle: the file table's file.
        const std::set<u16> models = {1738, 1740, 1742, 1744, 1745, 1747, 1749, 1751};
        // A handle listed in models must resolve to the model's file id, and every other handle of
        // the module to the mesh's.
        EXPECT_EQ(f->file_id, models.count(h) ? model_file_id() : mesh_file_id()) << h;
    }
    // These two handles lie just outside the module's run, one below 1738 and one above 1752, and
    // must give null rather than a neighbour's reference.
    EXPECT_EQ(water_city_file(1737), nullptr);
    EXPECT_EQ(water_city_file(1753), nullptr);
}

// ---- The water ----

daObjWc_Mizu_c* water(u32 param = 0, fx32 y = 0, s8 area = 0) {
    // With param 0 the water ignores the y given here and takes the entry setting's height. With
    // param 1 it keeps y, which lets a test choose the starting height.
    return static_cast<daObjWc_Mizu_c*>(
        static_cast<dBgActor_c*>(spawn(kProfileTidWater, param, {0, y, 0}, nullptr, area)));
}

TEST_F(WaterCity, TheEntrySettingPicksTheWaterHeightAndThreeCountsAsTwo) {
    // The last row shows that the setting counts only for param 0: with mode 2 and param 1 the
    // water stays at 40, where it was placed, and not at kWaterHeights[2].
    const struct {
        u8 mode;
        u32 param;
        s32 want;  // whole units
    } cases[] = {{0, 0, kWaterHeights[0]}, {1, 0, kWaterHeights[1]}, {2, 0, kWaterHeights[2]},
                 {3, 0, kWaterHeights[2]}, {2, 1, 40}};
    for (const auto& c : cases) {
        // The trace number joins both inputs, so mode 2 with param 1 is reported as 21.
        SCOPED_TRACE(int(c.mode) * 10 + int(c.param));
        clock_course_entry_mode() = c.mode;
        daObjWc_Mizu_c* w = nullptr;
        // The spawn frame runs InitResources only: the height is the set-up's.
        on_low_stack([&] {
            static Vec3 at;
            at = {0, 40 * kWhole, 0};
            auto* made = static_cast<dActor_c*>(Actor::Spawn(kProfileTidWater, c.param, &at, nullptr, 0, 0xFFFF));
            ASSERT_NE(made, nullptr);
            w = static_cast<daObjWc_Mizu_c*>(static_cast<dBgActor_c*>(made));
            ProcessManager::StepFrame();
        });
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->position.y, c.want * kWhole);
        EXPECT_EQ(w->targetHeight, c.want * kWhole);
        // The stage is given the waving surface and not the resting height in position.y. The two
        // may differ by up to 15.0, which is the bound checked next.
        EXPECT_EQ(stage_words().waterHeight, w->shownHeight) << "its first frame's surface";
        EXPECT_LE(std::abs(w->shownHeight - c.want * kWhole), 15 * kWhole);
        EXPECT_EQ(w->area, -1) << "it runs in every area";
        EXPECT_TRUE(registered(w));
        w->MarkForDestruction();
        frames(2);
        // A count of 0 after each case also means that the next case starts by loading the files
        // afresh.
        EXPECT_EQ(water_city_file(kWaterModelFile)->ref_count, 0) << "its files go back";
        EXPECT_EQ(water_city_file(kWaterKclFile)->ref_count, 0);
    }
}

TEST_F(WaterCity, TheHeightMovesToTheTargetBy10AFrameAndStopsOnIt) {
    daObjWc_Mizu_c* w = water(1, 0);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->position.y, 0);
    // The target is deliberately no multiple of the 10.0 step, so the last step has to be cut
    // short.
    w->targetHeight = 25 * kWhole;
    // The wave's phase goes up by 512 a frame from where it stands now; the
    // surface is the height plus 15.0 times its sine (within the sine
    // table's rounding).
    u32 phase = w->wavePhase;
    // The third step would reach 30 and is held at 25. The fourth entry shows that the height then
    // stays there.
    const s32 want_up[] = {10, 20, 25, 25};
    for (s32 y : want_up) {
        frames(1);
        // The phase is a 16-bit angle and wraps at 65536, so one full wave takes 65536 / 512 = 128
        // frames.
        phase = (phase + 512) & 0xFFFF;
        EXPECT_EQ(w->position.y, y * kWhole);
        // Worked in raw fixed-point units, where 15 * 4096 is 15.0. At phase 512 the sine is about
        // 0.049, which lifts the surface by about 3015 units, or 0.74. The tolerance of 30 units
        // allows an error of two units in the sine before it is multiplied by 15.
        const double shown = y * double(kWhole) + 15 * 4096 * std::sin(phase * 2 * M_PI / 65536);
        EXPECT_NEAR(w->shownHeight, shown, 15 * 2) << "phase " << phase;
        EXPECT_EQ(stage_words().waterHeight, w->shownHeight) << "the stage's water height is the surface";
    }
    w->targetHeight = -7 * kWhole;
    // The same limit holds on the way down: from -5 a full step would give -15, and the height
    // stops at -7.
    const s32 want_down[] = {15, 5, -5, -7, -7};
    for (s32 y : want_down) {
        frames(1);
        EXPECT_EQ(w->position.y, y * kWhole);
    }
    // The wave stays within 15.0 of the height.
    for (int i = 0; i < 200; ++i) {
        // Two hundred frames are more than the 128 of one full wave, so both the crest and the
        // trough are covered.
        frames(1);
        ASSERT_LE(std::abs(w->shownHeight - w->position.y), 15 * kWhole);
    }
}

TEST_F(WaterCity, TheMeshIsInTheWorldOnlyWhileTheWatersAreaIsShown) {
    daObjWc_Mizu_c* w = water(1, 0, 2);
    ASSERT_NE(w, nullptr);
    // The area given at the spawn is kept in savedArea, because the area byte itself becomes -1
    // while the water is shown.
    EXPECT_EQ(w->savedArea, 2);
    frames(1);
    EXPECT_TRUE(registered(w));
    EXPECT_EQ(w->area, -1);
    show_area(2, false);
    frames(1);
    EXPECT_FALSE(registered(w)) << "its area is hidden";
    EXPECT_EQ(w->area, 2) << "the area byte takes the saved area";
    frames(5);
    EXPECT_FALSE(registered(w));
    // The water must go on watching its saved area while hidden, since one frame after the area
    // returns the mesh is back and the area byte is -1 again.
    show_area(2, true);
    frames(1);
    EXPECT_TRUE(registered(w));
    EXPECT_EQ(w->area, -1);
}

// ---- The diamonds ----

daObjWc_Obj03_c* diamond(u32 param, fx32 y) {
    return static_cast<daObjWc_Obj03_c*>(spawn(kProfileWaterDiamond, param, {300 * kWhole, y, 0}));
}
// Stands in for a real collision by writing the hit flag and the player's serial id into the
// cylinder. The diamond clears the flags in its frame, so a touch lasts for one frame and must be
// set again for the next.
void touch_by_player(daObjWc_Obj03_c* d) {
    d->cylinder.hitFlags = 1;
    d->cylinder.hitOwnerId = player()->serialId;
}

TEST_F(WaterCity, ATouchGivesTheWaterTheDiamondsHeightAndItSpinsUntilTheWaterArrives) {
    daObjWc_Mizu_c* w = water();  // setting 0: -300.0
    ASSERT_NE(w, nullptr);
    daObjWc_Obj03_c* d = diamond(0, -280 * kWhole);
    ASSERT_NE(d, nullptr);
    touch_by_player(d);
    frames(1);
    EXPECT_EQ(w->targetHeight, -280 * kWhole);
    EXPECT_EQ(d->spinning, 1);
    EXPECT_EQ(d->cylinder.hitFlags, 0u) << "the hits are cleared every frame";
    // The water arrives after two frames; the diamond turns on until its yaw
    // comes round (64 frames of 1024).
    int frames_spun = 1;
    while (d->spinning && frames_spun < 200) {
        frames(1);
        ++frames_spun;
    }
    // 64 steps of 1024 make 65536, one full turn. The water needed only two frames for its 20.0,
    // so it is the yaw that decides when the spin ends.
    EXPECT_EQ(frames_spun, 64);
    EXPECT_EQ(d->rotation[1], 0);
    EXPECT_EQ(w->position.y, -280 * kWhole);
}

TEST_F(WaterCity, ADiamondIgnoresTouchesWhileItsWaterIsMovingOrAtItsOwnHeight) {
    daObjWc_Mizu_c* w = water();
    ASSERT_NE(w, nullptr);
    daObjWc_Obj03_c* high = diamond(0, 100 * kWhole);
    daObjWc_Obj03_c* low = diamond(0, -200 * kWhole);
    daObjWc_Obj03_c* level = diamond(0, -300 * kWhole);
    ASSERT_TRUE(high && low && level);
    // The entry setting 0 has put the water at -300.0, the height of this diamond, so the touch
    // has nothing to change.
    touch_by_player(level);
    frames(1);
    EXPECT_EQ(level->spinning, 0) << "the water is at its height already";
    EXPECT_EQ(w->targetHeight, -300 * kWhole);
    touch_by_player(high);
    frames(1);
    ASSERT_EQ(w->targetHeight, 100 * kWhole);
    touch_by_player(low);
    frames(1);
    EXPECT_EQ(w->targetHeight, 100 * kWhole) << "the water is still moving";
    EXPECT_EQ(low->spinning, 0);
    // At rest again, the low diamond's touch counts.
    frames(40);
    // From -300.0 to 100.0 is 400.0, which takes 40 frames at 10.0 a frame.
    ASSERT_EQ(w->position.y, 100 * kWhole);
    touch_by_player(low);
    frames(1);
    EXPECT_EQ(w->targetHeight, -200 * kWhole);
    EXPECT_EQ(low->spinning, 1);
    // The high diamond, still spinning, stops at once (on its next step) now
    // that the target is no longer its height.
    frames(1);
    // At most 44 steps of 1024 have passed since the high diamond was touched, 45056 of the 65536
    // in a turn. It has therefore been stopped in mid-turn and its yaw set to 0, not left to come
    // round.
    EXPECT_EQ(high->spinning, 0);
    EXPECT_EQ(high->rotation[1], 0);
}

TEST_F(WaterCity, ADiamondWithNoWaterOfItsKindRemovesItself) {
    ASSERT_NE(water(0), nullptr);
    on_low_stack([&] {
        static Vec3 at;
        at = {0, 0, 0};
        auto* lone = static_cast<dActor_c*>(Actor::Spawn(kProfileWaterDiamond, 1, &at, nullptr, 0, 0xFFFF));
        auto* kept = static_cast<dActor_c*>(Actor::Spawn(kProfileWaterDiamond, 0, &at, nullptr, 0, 0xFFFF));
        ASSERT_TRUE(lone && kept);
        // The ids are copied before any frame runs, because the lone diamond may no longer exist
        // afterwards and must not be read through its pointer.
        const u32 lone_id = lone->serialId, kept_id = kept->serialId;
        frames(4);
        EXPECT_TRUE(gone(lone_id)) << "no water of kind 1";
        EXPECT_FALSE(gone(kept_id));
    });
    EXPECT_EQ(water_city_file(kDiamondModelFile)->ref_count, 1) << "the removed diamond gave its model back";
}

// ---- The plank ----

TEST_F(WaterCity, APlankStandsWithItsEventBitAndBlinksOnlyAfter360Frames) {
    auto* p = static_cast<daObjWc_Obj04_c*>(spawn(kProfileSwitchPlank, 0x25));  // bit 5
    ASSERT_NE(p, nullptr);
    // The parameter 0x25 is 37, yet the event bit is 5: the higher bits of the parameter are not
    // part of the bit number.
    EXPECT_EQ(p->eventBit, 5);
    frames(3);
    EXPECT_EQ(p->shown, 0);
    EXPECT_FALSE(registered(p));
    set_event_bit(5, true);
    frames(1);
    EXPECT_EQ(p->state, 1);
    EXPECT_TRUE(registered(p));
    for (int i = 0; i < 360; ++i) {
        frames(1);
        ASSERT_EQ(p->shown, 1) << "frame " << i << " of the steady time";
    }
    // Both values of shown must turn up within eight frames. The set ignores the order and length
    // of the blinks, so only the change itself is tested.
    std::set<u8> seen;
    for (int i = 0; i < 8; ++i) {
        frames(1);
        seen.insert(p->shown);
    }
    EXPECT_EQ(seen.size(), 2u) << "it blinks";
    EXPECT_TRUE(registered(p)) << "still solid while it blinks";
    set_event_bit(5, false);
    frames(1);
    EXPECT_EQ(p->state, 0);
    EXPECT_EQ(p->shown, 0);
    EXPECT_FALSE(registered(p));
    // Shown again: the steady time starts over.
    set_event_bit(5, true);
    frames(2);
    EXPECT_EQ(p->shown, 1);
    // The counter had passed 360 before the plank was hidden. Reading 1 here shows that it starts
    // again and is not carried over.
    EXPECT_EQ(p->counter, 1);
}

// ---- The lifts ----

TEST_F(WaterCity, AParkedCageLiftNeverMoves) {
    auto* l = static_cast<daObjWc_Obj05_c*>(spawn(kProfileCageLift, 1, {0, 500 * kWhole, 0}));
    ASSERT_NE(l, nullptr);
    // Param 1 puts the lift in state 3, where even a player's touch on every pass, with a frame on
    // every second one, leaves it in place.
    EXPECT_EQ(l->state, 3);
    for (int i = 0; i < 300; ++i) {
        touch(l, player());
        if (i % 2) frames(1);
        ASSERT_EQ(l->position.y, 500 * kWhole);
    }
}

TEST_F(WaterCity, ACageLiftDropsUnderARiderWaitsAtTheBottomAndClimbsBack) {
    auto* l = static_cast<daObjWc_Obj05_c*>(spawn(kProfileCageLift, 0, {0, 500 * kWhole, 0}));
    ASSERT_NE(l, nullptr);
    frames(3);
    ASSERT_EQ(l->position.y, 500 * kWhole) << "no rider";
    // The lift itself is passed as the rider, an actor that is not the player, and the lift must
    // stay in state 0.
    touch(l, l);  // not a player
    frames(1);
    ASSERT_EQ(l->state, 0);
    touch(l, player());
    frames(1);
    ASSERT_EQ(l->state, 1);
    // The frame that took the touch only changed the state. This is the first one that moves, by
    // 20.0, and the 129 after it complete the 130 steps.
    frames(1);
    EXPECT_EQ(l->position.y, 480 * kWhole);
    frames(129);
    EXPECT_EQ(l->position.y, 500 * kWhole - kCageLiftDrop) << "2600.0 down in 130 frames";
    EXPECT_EQ(l->state, 2);
    frames(110);
    EXPECT_EQ(l->position.y, 500 * kWhole - kCageLiftDrop) << "110 frames at the bottom";
    frames(1);
    EXPECT_EQ(l->position.y, 500 * kWhole - kCageLiftDrop + 10 * kWhole);
    // With the frame before, this makes 260 steps of 10.0 for the 2600.0 climb, half the speed of
    // the drop.
    frames(259);
    EXPECT_EQ(l->position.y, 500 * kWhole);
    EXPECT_EQ(l->state, 0);
}

TEST_F(WaterCity, AnArrowLiftRunsOutWaitsTurnsAboutAndComesBack) {
    auto* l = static_cast<daObjWc_Obj02_c*>(spawn(kProfileArrowLift, 0));  // facing +z, running along +x
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->motionAngle[1], 0x4000);
    frames(5);
    EXPECT_EQ(l->position.x, 0) << "it waits for a rider";
    touch(l, player());  // the fire-sea elevator's touch callback marks it ridden
    frames(1);
    EXPECT_EQ(l->step, 1);
    // The ride begins in the frame after the touch. 37 steps reach only 370.0, so the 38th, to
    // 380.0, is the first to pass 375.0.
    frames(38);
    EXPECT_EQ(l->step, 2);
    EXPECT_EQ(l->position.x, 380 * kWhole) << "38 frames of 10.0 to pass 375.0";
    EXPECT_EQ(l->position.z, 0);
    frames(60);
    EXPECT_EQ(l->step, 3);
    // After the 60-frame wait the course is turned by 0x8000, half a circle, from 0x4000 to
    // 0xC000. The second turn wraps round 16 bits and gives 0x4000 again.
    EXPECT_EQ(l->motionAngle[1], 0xC000);
    frames(38);
    EXPECT_EQ(l->step, 4);
    EXPECT_EQ(l->position.x, 0);
    frames(60);
    EXPECT_EQ(l->step, 0);
    EXPECT_EQ(l->motionAngle[1], 0x4000) << "facing out again";
    // No new touch is given, so the first rider's mark must have been used up or the lift would
    // set off again.
    frames(10);
    EXPECT_EQ(l->position.x, 0) << "and waiting for the next rider";
}

// ---- The shared platforms ----

TEST_F(WaterCity, TheRotatingPlatformSpinsAtTheModulesRateOrItsOwnRoll) {
    auto* p = static_cast<dBgActor_c*>(spawn(kProfileRotatingPlatformTid, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->motionAngle[2], kSpin);
    // The yaw is read only now, as the platform may already have turned during the spawn. The test
    // measures the next ten frames alone, and the u16 cast lets the sum wrap as the angle does.
    const u16 yaw = p->rotation[1];
    frames(10);
    EXPECT_EQ(p->rotation[1], u16(yaw + 10 * kSpin));
    EXPECT_NE(p->mesh.GetCarryCallback(), nullptr);
    const u16 roll[3] = {0, 0, 0x40};
    auto* q = static_cast<dBgActor_c*>(spawn(kProfileRotatingPlatformTid, 0, {0, 0, 0}, roll));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->motionAngle[2], 0x40) << "the spawn's roll is the rate";
    // The roll is used as a rate and then cleared, so the platform spins level and does not stand
    // tilted by 0x40.
    EXPECT_EQ(q->rotation[2], 0);
    SharedFilePtr* model = water_city_file(1751);
    // Both platforms hold the same model reference, one count each, and the file is released only
    // when the second has gone.
    EXPECT_EQ(model->ref_count, 2);
    p->MarkForDestruction();
    q->MarkForDestruction();
    frames(2);
    EXPECT_EQ(model->ref_count, 0);
    EXPECT_EQ(water_city_file(1752)->ref_count, 0);
}

TEST_F(WaterCity, ARotatingPlatformWithoutItsRecordIsNotBuiltAndTakesNoReferenceAway) {
    auto* p = static_cast<dBgActor_c*>(spawn(kProfileRotatingPlatformTid, 0));
    ASSERT_NE(p, nullptr);
    tables_on(false);
    EXPECT_EQ(spawn(kProfileRotatingPlatformTid, 0), nullptr);
    frames(2);
    tables_on(true);
    // The count must stay at 1: if the platform that was not built gave back a reference it never
    // took, this would be 0 while the first platform still uses the model.
    EXPECT_EQ(water_city_file(1751)->ref_count, 1) << "the standing platform keeps its reference";
    EXPECT_EQ(water_city_file(1752)->ref_count, 1);
}

TEST_F(WaterCity, AFloatingPlatformRestsAtTheEntrySettingsHeightInItsLevelsFirstArea) {
    // Plain zeroed storage stands in for an actor, with no constructor run. That is enough because
    // the height is asked for directly and only the position and the area are set up for it.
    alignas(16) static u8 block[sizeof(dActor_c)];
    auto* a = reinterpret_cast<dActor_c*>(block);
    a->position.y = 700 * kWhole;
    for (u8 mode : {0, 1, 2, 3}) {
        clock_course_entry_mode() = mode;
        a->area = 0;
        EXPECT_EQ(water_city_rest_height(a), kRestHeights[mode > 2 ? 2 : mode] * kWhole) << int(mode);
        a->area = 1;
        EXPECT_EQ(water_city_rest_height(a), 700 * kWhole) << "not the first area";
    }
    // Each refusal is tested alone: the area goes back to 0 before the level is changed, and the
    // level is restored before the tables are taken away.
    a->area = 0;
    game_level_words().current_level = 20;
    EXPECT_EQ(water_city_rest_height(a), 700 * kWhole) << "another level";
    game_level_words().current_level = kWaterCityLevel;
    tables_on(false);
    EXPECT_EQ(water_city_rest_height(a), 700 * kWhole) << "no table carried";
}

TEST_F(WaterCity, AFloatingPlatformWhoseRaftRefusesDoesNotStand) {
    EXPECT_EQ(spawn(kProfileFloatSquare, 0), nullptr);
    EXPECT_EQ(spawn(kProfileFloatRectangle, 0), nullptr);
    // The raft's refusal comes after it has been handed the files, so both attempts are recorded,
    // in the order of the two spawns.
    ASSERT_EQ(raft_setups().files.size(), 2u);
    EXPECT_EQ(raft_setups().files[0], platform_files(kProfileFloatSquare)) << "each profile's own file set";
    EXPECT_EQ(raft_setups().files[1], platform_files(kProfileFloatRectangle));
}

TEST_F(WaterCity, AFloatingPlatformAboveItsRestHeightComesDownToIt) {
    // The raft set-up now accepts, which the spawns below need in order to return an actor.
    raft_setups().answer = 1;
    clock_course_entry_mode() = 1;
    struct Case {
        u16 id;
        s32 placed;  // whole units
        s8 area;
        s32 want;
    };
    const Case cases[] = {
        {kProfileFloatSquare, 700, 0, kRestHeights[1]},     // nothing between: onto the rest height
        {kProfileFloatRectangle, 700, 0, kRestHeights[1]},
        {kProfileFloatSquare, -100, 0, -100},               // below it: where it was placed
        {kProfileFloatSquare, 700, 1, 700},                 // not the level's first area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id * 100000 + c.placed * 10 + c.area);
        auto* p = static_cast<daObjKi_Ita_c*>(
            static_cast<dBgActor_c*>(spawn(c.id, 0, {30 * kWhole, c.placed * kWhole, 40 * kWhole}, nullptr, c.area)));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(raft_setups().raft, p);
        // The rest height only ever lowers a platform: one placed at 700 comes down to it, while
        // one at -100 is already below and stays.
        EXPECT_EQ(p->position.y, c.want * kWhole);
        EXPECT_EQ(p->basePosition.x, 30 * kWhole);
        EXPECT_EQ(p->basePosition.y, c.want * kWhole) << "the base follows";
        EXPECT_EQ(p->basePosition.z, 40 * kWhole);
        p->MarkForDestruction();
        frames(2);
    }
}

// ---- The module's data by key ----

TEST_F(WaterCity, AClassTableInTheModulesDataIsTheOneItsObjectsDispatchThrough) {
    auto* own = spawn(kProfileArrowLift, 0);
    ASSERT_NE(own, nullptr);
    u32 own_words[32];
    // The words are copied out before the module's table is bound, as the reference for the
    // comparison at the end.
    std::memcpy(own_words, table_of(own), sizeof own_words);
    own->MarkForDestruction();
    frames(2);

    alignas(16) static u32 table[32];
    // Starting from zeros means that any word matching the unit's own must have been written by
    // the registration pass.
    std::memset(table, 0, sizeof table);
    TestGameData data;
    data.bind("water_city.arrow_lift.class_table", table);
    // The pass comes after the bind and before the spawn: it needs the bound table to fill, and
    // the object takes its table when it is created.
    registration_pass();
    auto* l = spawn(kProfileArrowLift, 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(table_of(l), table) << "the object carries the module's table";
    for (int k = 0; k < 32; ++k) EXPECT_EQ(table[k], own_words[k]) << "slot " << k << " as the unit's own";
    l->MarkForDestruction();
    frames(2);
}

TEST_F(WaterCity, ALiftsMeshTakesTheModulesAttributeTableOnlyWhenItsEntriesFit) {
    // The tag and its fields take 8 bytes and each entry 8 more, so two entries fill exactly 8 + 2
    // * 8 = 24 bytes.
    alignas(4) static u8 fits[24] = {'C', 'L', 'P', 'S', 8, 0, 2, 0};
    // Nine entries would need 8 + 9 * 8 = 80 bytes, but only 16 are here, room for one. Taking
    // this table would let lookups read past its end.
    alignas(4) static u8 overruns[16] = {'C', 'L', 'P', 'S', 8, 0, 9, 0};
    struct Case {
        const char* what;
        u8* bytes;
        u32 size;
        bool taken;
    } const cases[] = {{"two entries in their bytes", fits, sizeof fits, true},
                       {"nine entries in the bytes of one", overruns, sizeof overruns, false}};
    for (const Case& c : cases) {
        TestGameData data;
        data.bind("water_city.arrow_lift.attributes", c.bytes, c.size);
        auto* l = static_cast<dBgActor_c*>(spawn(kProfileArrowLift, 0));
        ASSERT_NE(l, nullptr) << c.what;
        // A table that does not fit leaves the mesh with a null pointer, and the lift is still
        // built without it.
        EXPECT_EQ(static_cast<const void*>(l->mesh.clps.get()), c.taken ? c.bytes : nullptr) << c.what;
        l->MarkForDestruction();
        frames(2);
    }
}

}  // namespace
