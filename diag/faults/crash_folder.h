// The crash folder: where the fault reports and the actor quarantine's log go.
// A folder "vornax-crashes" under the temporary folder (TEMP, TMP or TMPDIR,
// the first that is set, not empty and shorter than 236 characters), else
// beside the program. The path is a static text of this unit, prepared once.
#pragma once

// Prepares the folder (creates it) and deletes its oldest "crash-*.txt" files
// so that four remain. Start-up calls it once; crash_folder_path calls it on
// first use when start-up did not.
void crash_folder_prune();
// The prepared folder, or an empty text when none could be named.
const char* crash_folder_path();
