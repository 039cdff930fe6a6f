// Stand-ins for the actors' shared spawn helpers until they are built: a
// brick block breaks as any solid actor does (effect, puff, sound, then it is
// marked for destruction), without its contents or its own effect; the
// switch-activated block only hides until its switch changes.

#include "seams/weak.h"
#include "src/framework/brick_block.h"

WEAK void BreakBlock(daObjBlockL_c* block) {
    if (block->profileId == 19)
        block->hidden = 1;
    else
        dBgActor_c::Virtual31(block);
}
