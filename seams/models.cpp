// Stand-in for the game's models until they are built: no shadow model draws.

#include "host/frame/world/world_render_services.h"
#include "seams/weak.h"

WEAK void shadow_models_render_all() {}
