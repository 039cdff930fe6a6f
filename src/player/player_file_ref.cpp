// The file reference the Player's actions build for other actors.
#include "src/player/player_files.h"

SharedFilePtr* FileRef::Make(SharedFilePtr* ref, u32 file_id) { return SharedFilePtr::Construct(ref, file_id); }
