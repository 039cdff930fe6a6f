// The Player's factory: the pattern with the constructor called rather than
// written out.
#include "src/framework/factories.h"

#include <new>

#include "src/player/player.h"

fBase_c* Player_Create() {
    void* block = Memory::operator_new(kPlayerRecordBytes);
    if (!block) return nullptr;
    return reinterpret_cast<fBase_c*>(::new (block) Player());
}
