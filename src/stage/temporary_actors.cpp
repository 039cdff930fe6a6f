// The level's temporary actors: the Stage's two tables of six unique ids,
// which the level's end and the Stage's clean-up empty.
#include <cstring>

#include "src/framework/actor.h"
#include "src/stage/stage_services.h"
#include "src/stage/stage_words.h"
#include "src/twod/vram_banks.h"

void ClearTemporaryActors() {
    StageWords& s = stage_words();
    for (std::size_t at = 0; at + 4 <= sizeof s.tempActorSlots; at += 4) {
        u32 id;
        std::memcpy(&id, s.tempActorSlots + at, 4);
        if (id == 0) continue;
        if (dActor_c* actor = dActor_c::FindWithUniqueId(id)) actor->MarkForDestruction();
        std::memset(s.tempActorSlots + at, 0, 4);
    }
    Sound::ClearPlayerMusicByte();
}
