#include "tests/support/demo_cast.h"

#include <string>

#include "tests/support/demo_set.h"
#include "tests/support/synthetic_model.h"

namespace {

// A file record of the game's data: the file's id, no reference, no data.
DemoBytes& record(DemoBytes& b, const std::string& path) { return b.file_id(path).u8v(0).u8v(0).u32v(0); }
DemoBytes records(std::initializer_list<const char*> paths) {
    DemoBytes b;
    for (const char* p : paths) record(b, p);
    return b;
}

// The demo's one object model and its bone animation, under a class's folder.
std::string model(DemoSet& set, const std::string& folder, int handle = -1) {
    const std::string path = "demo/" + folder + "/model.bmd";
    set.file(path, synthetic_model::bmd(), handle);
    return path;
}
std::string animation(DemoSet& set, const std::string& folder, const std::string& name, int handle = -1) {
    const std::string path = "demo/" + folder + "/" + name + ".bca";
    set.file(path, synthetic_model::bca(8, 0x200, 0, 0x40), handle);
    return path;
}

}  // namespace

void demo_player_files(DemoSet&) {}

void demo_coin_files(DemoSet& set) {
    const std::string coin = model(set, "coin");
    set.table("coin.near_model_files", records({coin.c_str(), coin.c_str(), coin.c_str()}));
    set.table("coin.far_model_files", records({coin.c_str(), coin.c_str(), coin.c_str()}));
}

void demo_question_block_files(DemoSet&) {}

void demo_walking_bomb_files(DemoSet& set) {
    const std::string bomb = model(set, "walking_bomb");
    set.table("walking_bomb.model_file", records({bomb.c_str()}));
    // The walk and hold animations, at the handles the class names them by.
    animation(set, "walking_bomb", "walk", 696);
    animation(set, "walking_bomb", "hold", 695);
}

void demo_power_star_files(DemoSet& set) {
    const std::string star = model(set, "power_star");
    const std::string idle = animation(set, "power_star", "idle"), held = animation(set, "power_star", "held"),
                      vanish = animation(set, "power_star", "vanish"), raise = animation(set, "power_star", "raise");
    set.table("power_star.model_files", records({star.c_str(), star.c_str(), star.c_str()}));
    set.table("power_star.anim_files", records({idle.c_str(), held.c_str(), vanish.c_str(), raise.c_str()}));
}
