// The castle grounds' shared file handles, made by the grounds' static
// initialiser: one for each file its classes name by number
// (src/actors/castle/castle_files.cpp).
#pragma once

#include "hosting/types.h"

struct SharedFilePtr;

// The shared handle of a castle-grounds file (null: not one of them).
SharedFilePtr* castle_file_handle(u16 file_id);
