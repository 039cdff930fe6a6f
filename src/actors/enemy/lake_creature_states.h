// The lake creature's (`Plesko`) three step routines by their C entries
// (object first), as the cave module's state cells hold them: the dip, the
// rise and the swim. The creature's own unit defines them.
#pragma once

#include "hosting/types.h"

s32 Plesko_DipStep(void* self);
s32 Plesko_RiseStep(void* self);
s32 Plesko_SwimStep(void* self);
