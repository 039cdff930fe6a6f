// The rubber sheet and its riders: the lattice's vertices by row and column,
// flat normals, the fixed border, pushes by strength, the waves' pause after a
// poke, the riders' tilts up to their maxima, and the sheet screen made from
// synthetic game data, stepped by a moving stylus and deleted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "src/title/camera.h"
#include "src/title/engine.h"
#include "src/title/engine_record.h"
#include "src/title/input_history.h"
#include "src/title/sheet.h"
#include "src/title/touch_items.h"
#include "src/title/title_screen_services.h"
#include "tests/src/title/title_fixture.h"
#include "tests/support/game_data_fixture.h"

// The sheet reads the engine record's touch history, its items' billboards
// (items shown on the page) and its sheet markers: a record of the cases' own
// is the engine's.
namespace sheet_test {
// Tests the rubber sheet at three levels: a Sheet built directly from kParams, a Rider placed and
// posed by hand, and the whole SheetScene. The direct cases read particles, vertices and normals
// without an engine record. The scene cases use the SheetScreen fixture, which binds game data and
// installs a record, cameras and items before SheetScene::Create runs. Touch samples then go into
// the history, Update carries them to the sheet and its riders, and the results are read back from
// the items' billboards through these helpers.
title::TitleEngineRecord* engine() { return title::title_engine(); }
title::Billboard* item_billboard(u32 i) { return engine()->items[i]->billboard.get(); }
P32<title::Billboard>* markers() { return engine()->sheet_markers; }
}  // namespace sheet_test

namespace title {
namespace {

using title_fixture::U;

// Shared by the direct and the scene cases. The push cases below show 0x100 as the force at
// strength 0 and 0x2000 as the force at 4096; the last value is the depth at which an untouched
// sheet lies.
constexpr SheetParams kParams{U, 0x400, 0x80, 0x100, 0x2000, -0x8000};

struct SheetTest : title_fixture::TitleTest {
    void TearDown() override {
        // Goes first, while the record and cameras are still installed. It also runs after cases
        // that made no scene or already deleted theirs, so Delete has to accept that there is
        // none.
        SheetScene::Delete();
        title_engine_words().record = nullptr;
        title_engine_camera(0) = nullptr;
        title_engine_camera(1) = nullptr;
        TitleTest::TearDown();
    }
};

TEST_F(SheetTest, EveryVertexIsTheParticleAtItsRowAndColumnAndAFlatSheetHasFlatNormals) {
    Sheet* sheet = Sheet::New(15, 14, 0x6000, &kParams);
    ASSERT_NE(sheet, nullptr);
    // 0x6000 is 24576, and 24576 / 14 truncates to 1755.
    EXPECT_EQ(sheet->column_spacing, 0x6000 / 14);
    // 5793 / 4096 is close to the square root of 2, and 2048 rounds the product: 24576 gives
    // 34758, half of that is 17379, and a fourteenth of it truncates to 1241.
    EXPECT_EQ(sheet->row_spacing, ((0x6000 * 5793 + 2048) / 4096 / 2) / 14);
    for (u32 v = 0; v < 15 * 14; ++v) {
        // Vertices run row by row, 15 to a row, so vertex 16 is column 1 of row 1. The particle
        // points into the vertex array itself, so moving a particle moves its vertex with no copy
        // between them.
        ASSERT_EQ(sheet->grid->At(v % 15, v / 15)->position.get(), &sheet->vertices[v]) << "vertex " << v;
        const u32 row = v / 15, column = v % 15;
        const s32 b = sheet->column_spacing;
        // Even rows are centred on 0, from -12285 to 12285 in steps of 1755. Odd rows shift right
        // by half a step, 877, so vertex 15 is at -11408.
        EXPECT_EQ(sheet->vertices[v].x, -(14 * b) / 2 + (row % 2 ? b / 2 : 0) + static_cast<s32>(column) * b);
        EXPECT_EQ(sheet->vertices[v].z, kParams.rest_depth);
    }
    EXPECT_GT(sheet->vertices[0].y, sheet->vertices[15].y) << "row 0 is the top";
    // The 15 by 14 vertices enclose 14 by 13 cells of two triangles each, 364 in all.
    for (u32 t = 0; t < 2 * 14 * 13; ++t) {
        const Vec3s& n = sheet->triangle_normals[t];
        EXPECT_EQ(n.x, 0);
        EXPECT_EQ(n.y, 0);
        EXPECT_EQ(n.z, 4096) << "triangle " << t;
    }
    for (u32 v = 0; v < 15 * 14; ++v) {
        const Vec3s& n = sheet->vertex_normals[v];
        EXPECT_EQ(n.x, 0);
        EXPECT_EQ(n.y, 0);
        // One less than a triangle's 4096. The comparison is exact, so a change in how the vertex
        // normals are rounded shows up here.
        EXPECT_EQ(n.z, 4095) << "vertex " << v;
    }
    Sheet::Delete(sheet);
}

TEST_F(SheetTest, TheBorderNeverMovesWhateverPushesTheInterior) {
    Sheet* sheet = Sheet::New(15, 14, 0x6000, &kParams);
    for (int frame = 0; frame < 60; ++frame) {
        // Pushes every vertex, border included, at the weakest strength on even frames and the
        // strongest on odd ones, so a border that took any push would drift over the 60 frames.
        for (u32 r = 0; r < 14; ++r)
            for (u32 c = 0; c < 15; ++c) sheet->Push(c, r, (frame % 2) ? 4096 : 0);
        sheet->Step(2);
    }
    u32 moved = 0;
    for (u32 r = 0; r < 14; ++r)
        for (u32 c = 0; c < 15; ++c) {
            const fx32 z = sheet->vertices[r * 15 + c].z;
            if (r == 0 || r == 13 || c == 0 || c == 14)
                EXPECT_EQ(z, kParams.rest_depth) << "border (" << c << ", " << r << ")";
            else
                moved += z != kParams.rest_depth;
        }
    // Without its border the sheet has 13 columns and 12 rows, 156 vertices, and each of them must
    // have left the rest depth.
    EXPECT_EQ(moved, 13u * 12u);
    // The normals are worked out from the vertices on request, so they have to be refreshed before
    // the rippled sheet is checked.
    sheet->Normals();
    // Index 150 is the first triangle of the cell at column 5, row 5: 14 cells to a row, two
    // triangles to a cell.
    EXPECT_NE(sheet->triangle_normals[2 * (5 * 14 + 5)].z, 4096) << "a rippled sheet tilts its normals";
    Sheet::Delete(sheet);
}

TEST_F(SheetTest, APushAddsTheWeakestToTheStrongestByStrengthAndNothingOnThePinned) {
    Sheet* sheet = Sheet::New(15, 14, 0x6000, &kParams);
    struct Case {
        u32 column, row;
        fx32 strength;
        fx32 force;
    };
    // The force runs linearly from 0x100 to 0x2000 as strength goes from 0 to 4096, and strengths
    // outside that range are clamped. Strength 2048 adds half of 0x1F00 to 0x100, giving 0x1080.
    // Strength 1 adds 7936 / 4096, which truncates to 1, giving 0x101. The last two cases lie on
    // the pinned border and must stay at 0.
    const Case cases[] = {
        {5, 5, 0, 0x100},       {5, 6, -40, 0x100},    {5, 7, 4096, 0x2000}, {5, 8, 9000, 0x2000},
        {6, 5, 2048, 0x1080},   {6, 6, 1, 0x101},      {0, 5, 4096, 0},      {14, 13, 4096, 0},
    };
    for (const Case& c : cases) {
        Particle* p = sheet->grid->At(c.column, c.row);
        // Push adds to the force already there, so it starts from 0 to leave this push alone in
        // the result.
        p->force.z = 0;
        sheet->Push(c.column, c.row, c.strength);
        EXPECT_EQ(p->force.z, c.force) << "(" << c.column << ", " << c.row << ") strength " << c.strength;
    }
    Sheet::Delete(sheet);
}

TEST_F(SheetTest, EachTiltReachesItsMaximumOnceTheAnchorsTiltThatFar) {
    RiderParams& params = *make<RiderParams>();
    params.chain_length = 3;
    params.chain_mass = U;
    params.anchor_mass = U;
    params.max_tilt1 = 0x1000;
    params.max_tilt2 = 0x1000;
    Rider* rider = Rider::New(&params);
    ASSERT_NE(rider, nullptr);
    EXPECT_EQ(rider->chain->particles[0]->flags & 1, 1u) << "the chain hangs from its first particle";
    struct Case {
        fx32 left_z, upper_z;  // the anchors' depth offsets, the rider 2 units wide and high
        s16 tilt1, tilt2;
    };
    const Case cases[] = {
        {0, 0, 0, 0},                      // flat: both within one angle unit of level
        {-2 * U, 0, -0x1000, 0},           // left 45 degrees down: past the maximum
        {2 * U, 0, 0x1000, 0},             // and up
        {0, 2 * U, 0, 0x1000},             // upper anchor 45 degrees back
        {0, -2 * U, 0, -0x1000},
        {-2 * U, 2 * U, -0x1000, 0x1000},
    };
    for (const Case& c : cases) {
        const Vec3 centre{0, 0, 0};
        // Puts the anchors back around the centre for every case; otherwise the offsets added
        // below would pile up from one case to the next.
        rider->Place(&centre, 2 * U, 2 * U);
        rider->anchors[Rider::kLeft].z += c.left_z;
        rider->anchors[Rider::kUpper].z += c.upper_z;
        // Starts the outputs away from 0, so a Pose that failed to write the sways would not pass
        // as level.
        fx32 sx = 1, sy = 1;
        u16 t1 = 1, t2 = 1;
        rider->Pose(&sx, &sy, &t1, &t2);
        // Pose returns unsigned angles, so the cast is needed to read 0xF000 as -0x1000. A level
        // rider may be off by up to 2 units, but a tilt at its maximum must match exactly.
        EXPECT_LE(std::abs(static_cast<s16>(t1) - c.tilt1), c.tilt1 == 0 ? 2 : 0) << c.left_z << " " << c.upper_z;
        EXPECT_LE(std::abs(static_cast<s16>(t2) - c.tilt2), c.tilt2 == 0 ? 2 : 0) << c.left_z << " " << c.upper_z;
        // The rider is only placed and posed, never stepped, so its chain has had no chance to
        // swing.
        EXPECT_EQ(sx, 0);
        EXPECT_EQ(sy, 0);
    }
    Rider::Delete(rider);
}

// The sheet screen over synthetic game data: a camera 16 units back, eight
// item billboards across the screen, markers under item 14.
struct SheetScreen : SheetTest {
    // The game data, on the engine's heap as the records keep 32-bit pointers to it.
    struct Data {
        SheetParams sheet;
        u8 entries[3 * 52];
        u8 panels[2];
        WaveParams waves;
        RiderParams riders[8];
        s16 mx[3], my[3];
        u16 mw[3], mh[3];
        u32 cells[3];
    };
    Data* d = nullptr;
    // The game data's keys bound to it.
    TestGameData data;
    TitleCamera* camera = nullptr;
    TouchHistory* touch = nullptr;

    // Order matters: the game data and cameras are in place before any case calls
    // SheetScene::Create. The base set-up comes first because make, used from the next line on,
    // needs what it prepares.
    void SetUp() override {
        SheetTest::SetUp();
        d = make<Data>();
        d->sheet = kParams;
        d->panels[1] = 1;
        d->waves = WaveParams{0x400, 0x4000, 0x200, 10, 900, 100, 0};
        for (u32 n = 0; n < 3; ++n) {
            d->mx[n] = static_cast<s16>(20 + 20 * n), d->my[n] = 30;
            d->mw[n] = 16, d->mh[n] = 8;
            // Gives the markers cells 1, 2 and 3, distinct and nonzero, so a marker made from the
            // wrong row is noticed.
            d->cells[n] = n + 1;
        }
        camera = TitleCamera::New();
        camera->distance = 16 * U;
        // Both camera slots share one camera, so a lookup through either sees the same view.
        title_engine_camera(0) = camera;
        title_engine_camera(1) = camera;
        for (RiderParams& rider : d->riders) {
            rider.chain_length = 4;
            rider.chain_mass = U;
            rider.chain_k = 0x400;
            rider.chain_c = 0x100;
            rider.sway_scale = 2 * U;
            rider.anchor_mass = U;
            rider.anchor_k = 0x400;
            rider.anchor_c = 0x100;
            rider.max_tilt1 = rider.max_tilt2 = 0x800;
            rider.clamp_x = rider.clamp_y = 0x800;
        }
        data.bind("title.sheet.params", &d->sheet, sizeof d->sheet)
            .bind("title.sheet.entries", d->entries)
            .bind("title.sheet.material_panels", d->panels)
            .bind("title.sheet.waves", &d->waves, sizeof d->waves)
            .bind("title.sheet.riders", d->riders)
            .bind("title.sheet_markers.x", d->mx)
            .bind("title.sheet_markers.y", d->my)
            .bind("title.sheet_markers.width", d->mw)
            .bind("title.sheet_markers.height", d->mh)
            .bind("title.sheet_markers.cells", d->cells);
        touch = TouchHistory::New();
        TitleEngineRecord* e = make<TitleEngineRecord>();
        ASSERT_NE(e, nullptr);
        title_engine_words().record = e;
        e->touch = touch;
        for (u32 i = 0; i < 24; ++i) {
            Billboard* b = Billboard::New(1);
            // Items lie in three rows of eight, 8 pixels apart across and 10 down; item 9 is at
            // (108, 100). Only the first row, items 0 to 7, gets riders.
            b->x = static_cast<fx32>((100 + 8 * (i % 8)) * U);
            b->y = static_cast<fx32>((90 + 10 * (i / 8)) * U);
            b->width = b->height = 8;
            // A shown item holding its billboard.
            TouchItem* item = make<TouchItem>();
            ItemMotion* motion = make<ItemMotion>();
            ASSERT_TRUE(item && motion);
            // The scene works with the billboards of items shown on the page, so an item left
            // hidden would give its rider nothing to move.
            motion->visible = 1;
            motion->state = StateCursor::New(0);
            item->motion = motion;
            item->billboard = b;
            e->items[i] = item;
        }
    }
};

TEST_F(SheetScreen, APokeHoldsTheWavesFor120FramesAndLandsOnTheNearestVertex) {
    SheetScene::Create();
    SheetSceneRecord* scene = SheetScene::Get();
    ASSERT_NE(scene, nullptr);
    SheetScene::Create();
    EXPECT_EQ(SheetScene::Get()->sheet.get(), scene->sheet.get()) << "a second create does nothing";
    // Asks for the vertex that the poke below should hit at the same screen point. It has to be an
    // interior one, since a pinned vertex takes no push.
    const s32 v = scene->sheet->Nearest(camera, 128, 96, -1);
    ASSERT_GE(v, 0);
    Particle* p = scene->sheet->grid->At(static_cast<u32>(v) % 15, static_cast<u32>(v) / 15);
    // Clears whatever force is there, so that the check after the poke sees exactly one
    // full-strength push.
    p->force.z = 0;
    SheetScene::Poke(128, 96, 4096);
    EXPECT_EQ(p->force.z, kParams.strongest_push);
    EXPECT_EQ(p->position.get(), &scene->sheet->vertices[v]);
    EXPECT_EQ(scene->waves->pause, 120u);
    const u32 frames = scene->waves->frames;
    // The 120 steps use up the pause and leave the frame counter alone. The last of them only
    // brings the pause to 0; it is the next step, the 121st, that counts a frame again.
    for (int i = 0; i < 120; ++i) scene->waves->Step(scene->sheet);
    EXPECT_EQ(scene->waves->frames, frames) << "no wave starts during the pause";
    EXPECT_EQ(scene->waves->pause, 0u);
    scene->waves->Step(scene->sheet);
    EXPECT_EQ(scene->waves->frames, frames + 1);
}

TEST_F(SheetScreen, TheStylusRipplesTheSheetAndTheRidersTiltAndSwayTheirItems) {
    SheetScene::Create();
    SheetSceneRecord* scene = SheetScene::Get();
    ASSERT_NE(scene, nullptr);
    for (u32 n = 0; n < 3; ++n) {
        ASSERT_NE(sheet_test::markers()[n].get(), nullptr);
        EXPECT_EQ(sheet_test::markers()[n]->cell_offset, d->cells[n]);
        // The table holds whole pixels and the billboard holds fixed-point units, so marker 1 goes
        // from 40 to 40 * U.
        EXPECT_EQ(sheet_test::markers()[n]->x, d->mx[n] * U);
    }
    for (u32 i = 0; i < 8; ++i) EXPECT_GE(scene->riders[i]->centre_vertex, 0) << "rider " << i << " is pinned";
    // The stylus drags across the middle of the sheet for 40 frames.
    for (int frame = 0; frame < 40; ++frame) {
        // The stylus moves 4 pixels a frame, from x 60 to x 216, and stays down at y 100.
        const TouchSample sample{static_cast<u16>(60 + 4 * frame), 100, 1, 0};
        // The sample must enter the history before Update, which reads the stylus from there.
        touch->Step(&sample);
        SheetScene::Update();
    }
    u32 rippled = 0;
    for (u32 v = 0; v < 15 * 14; ++v) rippled += scene->sheet->vertices[v].z != kParams.rest_depth;
    EXPECT_GT(rippled, 20u);
    u32 posed = 0;
    // Counts an item once if any of its two tilts or two sways is set. How many ride a ripple
    // depends on where it runs, so one is enough.
    for (u32 i = 0; i < 8; ++i) {
        const Billboard* b = sheet_test::item_billboard(i);
        posed += b->tilt1 != 0 || b->tilt2 != 0 || b->sway_x != 0 || b->sway_y != 0;
    }
    EXPECT_GT(posed, 0u) << "the riders pass the sheet's ripples to their items";
    EXPECT_EQ(sheet_test::item_billboard(8)->tilt1, 0) << "items past the eighth ride nothing";
    SheetScene::Draw();
    // Deleting the scene must also empty the record's marker slots, or they would keep pointing at
    // deleted billboards.
    SheetScene::Delete();
    EXPECT_EQ(SheetScene::Get(), nullptr);
    EXPECT_EQ(sheet_test::markers()[0].get(), nullptr);
}

TEST_F(SheetScreen, WithoutGameDataNoSheetIsMade) {
    // Set-up has already bound the tables, so dropping them here leaves the record, cameras and
    // items in place and only the game data absent.
    data.clear();
    testing::internal::CaptureStderr();
    SheetScene::Create();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[title] sheet: the game data holds no sheet tables"),
              std::string::npos);
    EXPECT_EQ(SheetScene::Get(), nullptr);
    // With no scene, Update and Poke have to return without touching anything. There is no value
    // to check; the case passes if neither crashes.
    SheetScene::Update();
    SheetScene::Poke(10, 10, 4096);
}

}  // namespace
}  // namespace title
