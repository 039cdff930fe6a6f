// hosting/romdata: the game data image: romdata.bin loaded, verified against the
// build's manifest and copied into the console image; the table formats and
// SHA-256. Calls the platform layer, the start-up error report and the fatal stop.
//
// The game's initialised data: romdata.bin loaded, verified and copied into the
// console image.
#pragma once

#include <cstddef>

#include "hosting/types.h"

// Loads romdata.bin under the asset root, checks it against the manifest and
// fills the console image with every part. A missing, truncated or foreign file
// ends the process inside the call; when it returns the image is complete. Runs
// once per process: later calls return at once.
void romdata_load();

// Which game data this process runs on, kept for the whole process once the
// load has proved the blob against its manifest (empty and zero before): disk
// savestates record it and refuse a state made from other data.
struct RomdataRecord {
    bool loaded = false;         // romdata_load has been entered
    char asset_root[512] = {};   // VORNAX_ASSET_ROOT
    char blob_digest[65] = {};   // SHA-256 of romdata.bin, lower-case hex
    u64 blob_size = 0;
};
const RomdataRecord& romdata_record();

// Reads a whole file into a new heap block (free() it) with a zero byte after
// the last one; stores the byte count. Null, and nothing stored, when the file
// cannot be opened, sized or read whole, or the block cannot be had.
u8* read_whole_file(const char* path, std::size_t* size);

// The stops of the game-data readers.
// VORNAX_ASSET_ROOT is not set: prints the reason with the file the caller was
// about to open (relative to the asset root), writes the start-up error report,
// exits with code 2.
[[noreturn]] void asset_root_fatal(const char* relative_path);
// A data file is missing or unreadable: prints the reason and aborts.
[[noreturn]] void romdata_missing_fatal(const char* path);
// The game data belongs to another build: start-up error report around
// `detail` (may be null), exit code 2.
[[noreturn]] void romdata_wrong_build_fatal(const char* detail);

// The crash-report note line of a load, as handed to crash_note_append.
void romdata_format_note(char* out, std::size_t size, const char* asset_root, u64 blob_size,
                         const char* blob_digest, bool match, u64 build_size, const char* build_digest);
