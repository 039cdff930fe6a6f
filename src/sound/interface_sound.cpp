// An interface sound: a sound of the second bank on the shared effect handle
// (the scenes' cursor and choice sounds, the Player's hints and prompts).
#include "src/sound/sound_entries.h"

#include "hosting/message/message_services.h"

void interface_sound(u32 id) { Sound::PlayBank2(id); }
