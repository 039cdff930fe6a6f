// Stand-ins for the actors' shared spawn helpers until they are built: a
// brick block breaks as any solid actor does (effect, puff, sound, then it is
// marked for destruction), without its contents or its own effect.

#include "seams/weak.h"
#include "src/framework/brick_block.h"

WEAK void BreakBlock(daObjBlockL_c* block) { dBgActor_c::Virtual31(block); }
