// The level's path table (6-byte records) that path references index: the
// table the level's object loader published. Before a level publishes one, a
// reference points into a zeroed host block of 256 rows, so a path follower
// made early reads an empty path rather than low memory.
//
// Alone in its file so that a program with a path table of its own does not
// pull this one in beside it.
#include "hosting/framework/framework_services.h"
#include "src/level/level_objects.h"

u8* level_path_table() {
    static u8 none[6 * 256];
    const PublishedTable& t = level_object_table(3);
    return t.records ? const_cast<u8*>(t.records) : none;
}
