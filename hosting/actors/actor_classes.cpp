// The actor classes this build hosts. A class joins the table where its code,
// its SpawnInfo and its seat builder are hosted; until then the spawn gate
// refuses it ("not registered").
#include "hosting/actors/actor_registry.h"

namespace {
const ActorClassRow kRows[] = {
    {0, "", nullptr, nullptr, nullptr},
};
}  // namespace

const ActorClassRow* actor_class_rows() { return kRows; }
