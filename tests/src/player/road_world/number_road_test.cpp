// The NUMBER on the demo course, in a test program linked as vornax_synthetic
// is: the course boots, then numbers of either style are spawned by the
// program's registry above the entrance's Player and the game's own passes
// run their frames. Each shows its digit: its model's material takes the
// picture its style's digit list gives for that digit (the demo's lists show
// the 16-colour picture for even digits of the common style and odd digits
// of the second, the direct-colour one otherwise). While it lives it holds a
// reference on its style's model file and digit list, which it gives back
// when it has hopped and gone.
#include <gtest/gtest.h>

#include <string>

#include "hal/cartridge/load_file.h"
#include "host/frame/process_list_pass.h"
#include "hosting/seats/seat.h"
#include "hosting/seats/slots.h"
#include "src/actors/common/number.h"
#include "src/framework/actor.h"
#include "src/framework/process_create.h"
#include "src/models/model.h"
#include "src/player/player.h"
#include "src/player/player_table.h"
#include "tests/support/boot_fixture.h"
#include "tests/support/demo_level_in_process.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"

namespace number_road_test {

constexpr fx32 kWhole = 0x1000;
constexpr u16 kProfileNumber = 330;
constexpr int kDirect = 7, kPal16 = 3;  // the pictures' texture formats

Player* the_player() { return static_cast<Player*>(game_player_actor(0)); }

void frame() {
    k1_list_pass();
    k1_tree_pass();
}

Number* spawn_number(u32 param, Vec3 at) {
    Number* made = nullptr;
    run_low([&] {
        static Vec3 where;
        where = at;
        const u16 rot[3] = {0, 0, 0};
        if (fBase_c* f = Actor::Spawn(kProfileNumber, param, &where, rot, the_player()->area, 0xFFFF))
            made = static_cast<Number*>(static_cast<dActor_c*>(f));
    });
    return made;
}

// The texture format of the model's first material; none (-1) before its
// model is set up.
int material_format(const Number* n) {
    const MaterialRecord* m = n->model.data.materials.get();
    return m ? int((m->teximage_param >> 26) & 7) : -1;
}

TEST(NumberRoad, EachNumberShowsItsDigitInItsStyleAndGivesItsFilesBackWhenItGoes) {
    EXPECT_IN_FRESH_PROCESS([](Checks& checks) {
        TempDir dir;
        checks.eq(play_demo_level_in_process(dir, 3), 0, "the level road ends on its frame budget");
        Player* p = the_player();
        if (!p) return checks.expect(false, "the entrance's Player");
        const struct {
            const char* name;
            u32 param;
            int format;
        } cases[] = {{"common 4", 4, kPal16},      {"common 7", 7, kDirect},       {"common 13 shows 3", 13, kDirect},
                     {"common 10 shows 0", 10, kPal16}, {"second 8", 0x18, kDirect}, {"second 3", 0x13, kPal16}};
        for (const auto& c : cases) {
            const std::string what = c.name;
            const bool second = (c.param & kNumberSecondStyle) != 0;
            SharedFilePtr* model = number_style_file(second);
            SharedFilePtr* digits = number_digit_file(second);
            if (!model || !digits) return checks.expect(false, what + ": the demo binds the style's files");
            const u8 model_refs = model->ref_count, digit_refs = digits->ref_count;
            Number* n = spawn_number(c.param, {p->position.x, p->position.y + 100 * kWhole, p->position.z});
            if (!n) return checks.expect(false, what + ": the registry makes a NUMBER");
            checks.eq(int(model->ref_count), model_refs + 1, what + ": it holds its model file");
            checks.eq(int(digits->ref_count), digit_refs + 1, what + ": it holds its digit list");
            frame();
            run_low([&] { slot_call<slot::Render>(static_cast<dActor_c*>(n)); });
            checks.eq(material_format(n), c.format, what + ": the digit's picture");
            // Its own step, whatever the camera's clip test would decide,
            // while it is on the actor list and not marked to go.
            const u32 id = n->serialId;
            auto alive = [&] {
                dActor_c* a = dActor_c::FindWithUniqueId(id);
                return a && !a->shouldBeKilled;
            };
            int steps = 0;
            for (; steps < 60 && alive(); ++steps) {
                run_low([&] { slot_call<slot::Behavior>(static_cast<dActor_c*>(n)); });
                frame();
            }
            checks.expect(!alive(), what + ": it hops twice and goes (" + std::to_string(steps) + " steps)");
            frame();
            frame();
            checks.expect(dActor_c::FindWithUniqueId(id) == nullptr, what + ": it has left the actor list");
            checks.eq(int(model->ref_count), int(model_refs), what + ": its model file given back");
            checks.eq(int(digits->ref_count), int(digit_refs), what + ": its digit list given back");
        }
    });
}

}  // namespace number_road_test
