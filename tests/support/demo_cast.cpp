#include "tests/support/demo_cast.h"

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/demo_set.h"
#include "tests/support/figure_models.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/synthetic_model.h"

namespace {

// A file record of the game's data: the file's id, no reference, no data.
DemoBytes& record(DemoBytes& b, const std::string& path) { return b.file_id(path).u8v(0).u8v(0).u32v(0); }
DemoBytes records(std::initializer_list<const char*> paths) {
    DemoBytes b;
    for (const char* p : paths) record(b, p);
    return b;
}

// An object's model (the demo's small two-square one unless the class has
// a figure of its own) and its bone animation, under a class's folder.
std::string model(DemoSet& set, const std::string& folder, int handle = -1,
                  const std::vector<u8>& bytes = synthetic_model::bmd()) {
    const std::string path = "demo/" + folder + "/model.bmd";
    set.file(path, bytes, handle);
    return path;
}
std::string animation(DemoSet& set, const std::string& folder, const std::string& name, int handle = -1) {
    const std::string path = "demo/" + folder + "/" + name + ".bca";
    set.file(path, synthetic_model::bca(8, 0x200, 0, 0x40), handle);
    return path;
}

// A closed box of half width `half` and height `height` standing on y 0, in
// the collision file's own units.
std::vector<u8> box_collision(double half, double height) {
    using kcl_fixture::Tri;
    const double x0 = -half, x1 = half, y0 = 0, y1 = height, z0 = -half, z1 = half;
    std::vector<Tri> tris;
    auto quad = [&](std::initializer_list<std::initializer_list<double>> p) {
        std::vector<std::vector<double>> v;
        for (auto c : p) v.emplace_back(c);
        Tri a{}, b{};
        for (int k = 0; k < 3; ++k) {
            a.a[k] = v[0][k], a.b[k] = v[1][k], a.c[k] = v[2][k];
            b.a[k] = v[0][k], b.b[k] = v[2][k], b.c[k] = v[3][k];
        }
        tris.push_back(a);
        tris.push_back(b);
    };
    quad({{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}});  // top
    quad({{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}});  // bottom
    quad({{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}});  // +z
    quad({{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}});  // -z
    quad({{x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}});  // +x
    quad({{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}});  // -x
    kcl_fixture::Options o;
    o.origin[0] = o.origin[1] = o.origin[2] = -1024;
    o.size_log2 = 11;
    o.top_shift = 9;
    return kcl_fixture::build(tris, o);
}

}  // namespace

void demo_player_files(DemoSet& set) {
    // A body, a head and a second part for each of the four characters, the
    // cap models of the first three, the sleep, extra-body, alternate-body
    // and wing models, and the animations the Player takes first.
    auto models = [&](const std::string& part, int count, const std::vector<u8>& bytes = synthetic_model::bmd()) {
        DemoBytes b;
        for (int c = 0; c < count; ++c) record(b, model(set, "player/" + part + std::to_string(c), -1, bytes));
        return b;
    };
    // Each character's body is the Player's whole figure.
    set.table("player.body_model_files", models("body", 4, figure_models::player_body()));
    set.table("player.head_model_files", models("head", 4));
    set.table("player.second_part_files", models("second_part", 4));
    set.table("player.cap_model_files", models("cap", 3));
    set.table("player.sleep_model_file", models("sleep", 1));
    set.table("player.extra_body_file", models("extra_body", 1));
    set.table("player.alt_body_file", models("alt_body", 1));
    set.table("player.wing_model_file", models("wing", 1));
    DemoBytes shared;
    for (int a = 0; a < 7; ++a) record(shared, animation(set, "player", "shared" + std::to_string(a)));
    set.table("player.shared_anim_files", shared);
    set.table("player.alt_body_anim_file", records({animation(set, "player", "alt_body").c_str()}));
    set.table("player.wing_anim_file", records({animation(set, "player", "wing").c_str()}));
    set.table("player.dinnet_head_anim_file", records({animation(set, "player", "head3").c_str()}));

    // The animation table, four entries (one a character) an animation:
    // animation 0 (standing) and 25 (the dance of a caught star, long enough
    // to pass the frame its dance waits for) of each character name a record
    // of their own, a row of the common module that the table's words point
    // at; every other entry is a hole. The texture-sequence table has none.
    constexpr int kAnimations = 256, kStarDance = 25, kStarDanceFrames = 48;
    DemoBytes anims;
    for (int a = 0; a < kAnimations; ++a)
        for (int c = 0; c < 4; ++c) {
            const std::string name = a == 0 ? "stand" : a == kStarDance ? "star_dance" : "";
            if (name.empty()) {
                anims.zeros(4);
                continue;
            }
            const std::string path = "demo/player/" + name + std::to_string(c) + ".bca";
            if (a == kStarDance) set.file(path, synthetic_model::bca(kStarDanceFrames, 0x200, 0, 0x40));
            else animation(set, "player", name + std::to_string(c));
            anims.ptr(set.common(records({path.c_str()})));
        }
    set.common_table("player.anim_files", anims);
    set.common_table("player.texseq_files", DemoBytes().zeros(4 * 100));
}

void demo_coin_files(DemoSet& set) {
    const std::string coin = model(set, "coin", -1, figure_models::coin());
    set.table("coin.near_model_files", records({coin.c_str(), coin.c_str(), coin.c_str()}));
    set.table("coin.far_model_files", records({coin.c_str(), coin.c_str(), coin.c_str()}));
}

// The red coin shares the coins' model records; it also holds the common
// digits' file, the number it lets out when taken. Each style's digit list
// shows digit k from frame k: the common one the 16-colour picture for even
// digits and the direct-colour one for odd digits, the second the other way
// round.
void demo_red_coin_files(DemoSet& set) {
    const std::string digits = model(set, "number"), second = model(set, "number/second");
    set.table("number.style_files", records({digits.c_str(), second.c_str()}));
    std::vector<synthetic_model::BtpChange> common_digits, second_digits;
    for (std::uint16_t k = 0; k < 10; ++k) {
        common_digits.push_back({k, std::uint16_t(k % 2)});
        second_digits.push_back({k, std::uint16_t(1 - k % 2)});
    }
    set.file("demo/number/digits.btp", synthetic_model::btp_changes(10, common_digits));
    set.file("demo/number/second/digits.btp", synthetic_model::btp_changes(10, second_digits));
    set.table("number.digit_files", records({"demo/number/digits.btp", "demo/number/second/digits.btp"}));
}

void demo_question_block_files(DemoSet& set) {
    // The block's model and its spent look with that look's animation, at the
    // handles the block names them by; its collision box (in tenths of a
    // unit) is member 13 of the first shared archive.
    model(set, "question_block", 1123);
    set.file("demo/question_block/spent.bmd", synthetic_model::bmd(), 1125);
    animation(set, "question_block", "spent", 1124);
    set.archive_member("ARCHIVE/arc0.narc", 13, box_collision(500, 1000));
}

// The sign post: its model and its collision box (a post of half width 40
// and height 160 in whole units), the records of both and a table of one
// collision attribute, the files record of the three.
void demo_sign_post_files(DemoSet& set) {
    const std::string post = model(set, "sign_post");
    set.file("demo/sign_post/post.kcl", box_collision(300, 1000));
    DemoBytes clps;
    clps.u8v('C').u8v('L').u8v('P').u8v('S').u16v(8).u16v(1).u32v(0x0FC0).u32v(0x00FF);
    DemoBytes files;
    files.ptr(set.common(records({post.c_str()})))
        .ptr(set.common(records({"demo/sign_post/post.kcl"})))
        .ptr(set.common(clps));
    set.common_table("sign_post.files", files);
}

void demo_walking_bomb_files(DemoSet& set) {
    const std::string bomb = model(set, "walking_bomb");
    set.table("walking_bomb.model_file", records({bomb.c_str()}));
    // The walk and hold animations, at the handles the class names them by.
    animation(set, "walking_bomb", "walk", 696);
    animation(set, "walking_bomb", "hold", 695);
}

void demo_power_star_files(DemoSet& set) {
    const std::string star = model(set, "power_star", -1, figure_models::power_star());
    const std::string idle = animation(set, "power_star", "idle"), held = animation(set, "power_star", "held"),
                      vanish = animation(set, "power_star", "vanish"), raise = animation(set, "power_star", "raise");
    set.table("power_star.model_files", records({star.c_str(), star.c_str(), star.c_str()}));
    set.table("power_star.anim_files", records({idle.c_str(), held.c_str(), vanish.c_str(), raise.c_str()}));
    // The star's height word: the model's root bone's y scale (1.0), so the
    // numbers and the vanish glow stand 13.0 above the first node.
    set.table("power_star.height_word_at", DemoBytes().u32v(synthetic_model::kRootScaleY));
}
