// A star's jingle told to stop: the sound object's play byte is cleared, so
// its cue gives the music back (a unit of its own).
#include "src/actors/common/sound_object.h"
#include "src/actors/common/star_services.h"

void sound_object_stop(dActor_c* object) {
    if (!object || object->profileId != kProfileSoundObject) return;
    static_cast<daSoundObj_c*>(object)->playFlag = 0;
}
