#include "hosting/units/scene_unit.h"

namespace scene_detail {

// The overlays' once flags (the rows' overlay numbers are below 128).
bool* module_once_flag(int module) {
    static bool done[128];
    return &done[module];
}

}  // namespace scene_detail
