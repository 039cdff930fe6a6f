// Complete destructors of game classes whose members the C++ destructor
// alone does not take down: a member that is destroyed by a routine of its
// own class rather than by a C++ destructor goes first, then the class's base
// part, as the game's destructors order them. The object stays where it is;
// the deleting form (the seat's) frees it afterwards.
#include <memory>

#include "hosting/seats/level_common_entries.h"
#include "src/framework/arrow_sign.h"

// The arrow sign: its shadow model (off the shadow list, its private file
// back to its heap), then the dBgActor_c part (mesh, model, actor base).
void cshim_ArrowSignRight_Dtor(ArrowSignRight* sign) {
    ShadowModel::Destroy(&sign->shadow);
    std::destroy_at(sign);
}
