// Stand-ins for the actor side's player slots, characters and status words
// until they are built: the slots and characters are not kept, the status
// words are host statics.

#include "seams/weak.h"
#include "src/scenes/scenes_services.h"

WEAK void ResetObjectSlots(int) {}
WEAK void SetPlayerCharacter(int, int) {}
WEAK u16& player_status_word(int player) {
    static u16 words[4];
    return words[player & 3];
}
