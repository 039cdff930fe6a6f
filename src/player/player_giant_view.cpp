// The giant flag as the camera's floor checker reads it from a Player. A unit
// of its own, so that a test that scripts the camera's view of a player keeps
// the Player's own giant form.
#include "src/camera/camera_services.h"
#include "src/player/player.h"

bool player_is_giant(const dActor_c* actor) {
    return actor && actor->profileId == kPlayerProfileId && static_cast<const Player*>(actor)->mGiantForm != 0;
}
