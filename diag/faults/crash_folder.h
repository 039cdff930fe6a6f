// The crash folder: where the full dumps and the actor quarantine's log go. A
// folder "vornax-crashes" under the temporary folder (TEMP, TMP or TMPDIR, the
// first that is set, not empty and shorter than 236 characters), else beside
// the program. It is made for this user only (mode 0700), and a path that is
// not a folder of this user's own (a link, someone else's folder) is refused:
// the path is then empty and no dump is written.
//
// Start: `crash_folder_prune` (start-up step 5, and the fault hooks' install);
// `crash_folder_path` prepares it on first use when start-up did not. Stop:
// none. State: the path, a static text of up to 260 characters in
// crash_folder.cpp, prepared once per process.
#pragma once

#include "hosting/actors/actor_services.h"

// Prepares the folder (creates it) and deletes its oldest "crash-*.txt" files
// so that four remain; once per process, later calls do nothing. A refused
// folder is said in one "[crash]" line.
void crash_folder_prune();
// The same for a signal handler: when nothing has prepared the folder yet, it is
// made (not pruned, nothing printed) with async-signal-safe calls only.
const char* crash_folder_ready();
