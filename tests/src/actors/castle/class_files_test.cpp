// The castle classes' files and small tables: each class's references are
// built from its file numbers through the file table (the world's table
// gives each number one of its files), and without the game data's tables a
// class does what it does without them: the clock's hands stand, a door is
// not made; a painting whose picture has no texture record draws untextured.
#include <gtest/gtest.h>

#include "hal/cartridge/load_file.h"
#include "src/actors/castle/cirrop_bro.h"
#include "src/actors/castle/clock.h"
#include "src/actors/castle/door.h"
#include "src/actors/castle/painting.h"
#include "src/actors/castle/rabbit.h"
#include "tests/src/actors/castle/castle_world.h"
#include "tests/support/cartridge_fixture.h"

namespace {

struct ClassFiles : castle_world::World {};

TEST_F(ClassFiles, TheReferencesAreBuiltFromTheFileNumbers) {
    const u16 model = castle_world::model_file()->file_id, anim = castle_world::anim_file()->file_id;
    const u16 extra = castle_world::extra_file()->file_id;
    const CirropBroFiles* cirrop = cirrop_bro_files();
    EXPECT_EQ(cirrop->model->file_id, model) << "file 727";
    EXPECT_EQ(cirrop->animation->file_id, anim) << "file 728";
    EXPECT_NE(cirrop->lens->file_id, 0) << "file 729";
    EXPECT_EQ(cirrop_bro_files(), cirrop) << "one record, made once";
    const RabbitFiles* rabbit = rabbit_files();
    EXPECT_EQ(rabbit->model->file_id, model) << "file 932";
    for (const P32<SharedFilePtr>* f : {&rabbit->caught, &rabbit->hop, &rabbit->landing, &rabbit->crouch, &rabbit->idle})
        EXPECT_EQ((*f)->file_id, anim) << "files 933-937";
    EXPECT_EQ(rabbit->keyModel->file_id, extra) << "file 1106";
    EXPECT_NE(rabbit->model.get(), cirrop->model.get()) << "every class has its own references";
}

TEST_F(ClassFiles, WithoutTheTurnRatesTheHandsStand) {
    data.bind("castle.clock.turn_rates", nullptr, 0);
    castle_world::on_low_stack([&] {
        dActor_c* hand = castle_world::spawn(kProfileClockLong, 0);
        ASSERT_NE(hand, nullptr) << "the hand's model is file 1457";
        const u16 roll = hand->rotation[2];
        castle_world::frames(3);
        EXPECT_EQ(hand->rotation[2], roll);
    });
}

TEST_F(ClassFiles, WithoutTheKindTableNoDoorIsMade) {
    castle_world::on_low_stack([&] {
        testing::internal::CaptureStderr();
        EXPECT_EQ(castle_world::spawn(kProfileDoor, 0), nullptr);
        testing::internal::GetCapturedStderr();
    });
}

TEST_F(ClassFiles, APicturePastTheTextureRecordsHasNone) {
    castle_world::on_low_stack([&] {
        // Flat quads (type 2), pictures 18 and 19: the module has 19 records.
        auto* last = static_cast<Painting*>(castle_world::spawn(kProfilePainting, 2 | 2 << 4 | 18 << 8 | 2 << 13));
        auto* past = static_cast<Painting*>(castle_world::spawn(kProfilePainting, 2 | 2 << 4 | 19 << 8 | 2 << 13));
        ASSERT_NE(last, nullptr);
        ASSERT_NE(past, nullptr);
        EXPECT_NE(last->texture.get(), nullptr);
        EXPECT_EQ(past->texture.get(), nullptr);
        castle_world::frames(2);  // drawn untextured
    });
}

}  // namespace
