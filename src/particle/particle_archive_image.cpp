// The game's particle archive image: the object of the game's static data
// that start-up fills (data_02075f14), which every level's particle manager
// parses anew. Null, with size 0, when the game's data has no such object.
#include "hosting/romdata/game_data.h"
#include "src/particle/particle_manager_services.h"

namespace {
constexpr const char* kArchiveObject = "data_02075f14";
}  // namespace

const u8* particle_archive_image(u32* size) {
    const GameDataObject* image = game_data_object(kArchiveObject);
    *size = image && image->home ? image->size : 0;
    return *size ? image->home : nullptr;
}
