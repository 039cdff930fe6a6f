// The registry's menu theme, in a unit of its own: the menu's tests and its
// fuzz harness declare a theme of their own in its place.
#include "mods/packs/respack.h"
#include "mods/packs/respack_registry.h"

bool respack_menu_theme(PackMenuTheme* out) {
    const PackRegistry& r = respack_registry();
    if (!r.has_theme) return false;
    *out = r.theme;
    return true;
}
