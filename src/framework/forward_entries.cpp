// The C entries outside the member table that forward to an operation the
// game's code reaches with the object first, where that operation is not one
// member function of its own: a field read or flag of a record, or a free
// function of the framework.
#include "hosting/entries/special_entries.h"
#include "hosting/seats/common_actor_entries.h"
#include "src/collision/bg_check.h"
#include "src/framework/fbase.h"
#include "src/save/save_data.h"

// Every checker kind (ground, line, sphere) keeps its own polygon info right
// after the checker base: that is the info the base's accessor hands out.
static_assert(offsetof(dBgCh_Gnd, info) == sizeof(dBgCh) && offsetof(dBgCh_Lin, info) == sizeof(dBgCh) &&
              offsetof(dBgCh_SphCrr, info) == sizeof(dBgCh));
dBgPi* cshim_dBgCh_GetPolyInfo(dBgCh* checker) {
    return reinterpret_cast<dBgPi*>(reinterpret_cast<u8*>(checker) + sizeof(dBgCh));
}

// The wall contact of an actor checker is its sphere's wall bit, the same
// test as dBgCh_Actr::HasContactFlag8.
u32 cshim_BgCh_WallContact(dBgCh_Actr* checker) { return checker->HasContactFlag8() ? 1 : 0; }

void cshim_BgCh_SetFlag10(dBgCh* checker) { checker->flags |= kBgChBit4; }
void cshim_BgCh_ClearFlag10(dBgCh* checker) { checker->flags &= static_cast<u8>(~kBgChBit4); }

u32 ParamWord_TopNibble(fBase_c* process) { return process->param >> 28; }

s32 cshim_SlotTable12_TakeForPlayer(void* owner, s32 star, s32 kind) { return SlotTable12::Take(owner, star, kind); }

