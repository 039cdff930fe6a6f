// The C entries (object first) by which the seats reach the main methods of a
// class not built yet. The class's unit will provide the methods; until then
// the stand-ins in seams/ do. What the probes read of its model is the row's
// to say (a solid class's is the dBgActor_c model).
#pragma once

#include "hosting/types.h"

struct Model;

#define UNBUILT_CLASS_ENTRIES(Class)                   \
    struct Class;                                      \
    s32 cshim_##Class##_InitResources(Class* self);    \
    s32 cshim_##Class##_CleanupResources(Class* self); \
    s32 cshim_##Class##_Behavior(Class* self);         \
    s32 cshim_##Class##_Render(Class* self);           \
    void cshim_##Class##_Dtor(Class* self);
