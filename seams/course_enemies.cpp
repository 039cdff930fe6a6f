// Stand-ins for the course modules' enemies until they are built: the cave
// shooter's bullet, the spider, the giant eye and its shot. Set up, each
// answers 1 and does nothing after (no model is loaded, nothing moves,
// nothing is drawn), and says so once; a state routine answers 1.

#include <cstdio>

#include "seams/weak.h"
#include "src/actors/enemy/bullet.h"
#include "src/actors/enemy/spider_eye_unit.h"

namespace {
void say_not_built(const char* what, bool& said) {
    if (said) return;
    said = true;
    std::fprintf(stderr, "[enemies] the %s is not built: it stands still and is not drawn\n", what);
}
}  // namespace

WEAK s32 Bullet::InitResources() {
    static bool said = false;
    say_not_built("bullet", said);
    return 1;
}
WEAK s32 Bullet::CleanupResources() { return 1; }
WEAK s32 Bullet::Behavior() { return 1; }
WEAK s32 Bullet::Render() { return 1; }
WEAK s32 Bullet::StateRoutine(u32) { return 1; }

WEAK s32 Crawlix::InitResources() {
    static bool said = false;
    say_not_built("spider", said);
    return 1;
}
WEAK s32 Crawlix::CleanupResources() { return 1; }
WEAK s32 Crawlix::Behavior() { return 1; }
WEAK s32 Crawlix::Render() { return 1; }
WEAK s32 Crawlix::OnTurnIntoEgg(Player*) { return 0; }
WEAK s32 Crawlix::StateRoutine(u32) { return 1; }

WEAK s32 Oculon::InitResources() {
    static bool said = false;
    say_not_built("giant eye", said);
    return 1;
}
WEAK s32 Oculon::CleanupResources() { return 1; }
WEAK s32 Oculon::Behavior() { return 1; }
WEAK s32 Oculon::Render() { return 1; }
WEAK s32 Oculon::StateRoutine(u32) { return 1; }

WEAK s32 daEyBm_c::InitResources() {
    static bool said = false;
    say_not_built("giant eye's shot", said);
    return 1;
}
WEAK s32 daEyBm_c::Behavior() { return 1; }
WEAK s32 daEyBm_c::Render() { return 1; }
