// The pack registry: characters and textures in load order, at most one theme.
#include "mods/packs/respack.h"

#include "mods/packs/respack_registry.h"

namespace {

PackRegistry& registry() {
    static PackRegistry r;
    return r;
}

}  // namespace

PackRegistry& respack_registry() { return registry(); }

const std::vector<PackCharacter>& respack_characters() { return registry().characters; }
const std::vector<PackTexture>& respack_textures() { return registry().textures; }

void respack_registry_clear() { registry() = PackRegistry{}; }
