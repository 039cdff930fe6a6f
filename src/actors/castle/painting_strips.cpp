// The painting's strips for the texture glue, in a unit of its own: the
// programs that stand in for the glue's view link the painting without it.
#include "hosting/states/state_services.h"
#include "src/actors/castle/painting.h"

PaintingStrips painting_strips(const void* self) {
    const auto* p = static_cast<const Painting*>(self);
    const u32 strips = p->rows > 1 ? p->rows - 1u : 0;
    return {p->vertices.get(), p->vertexCount, strips, strips * p->columns};
}
