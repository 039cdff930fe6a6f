// Where this build put the programs the tests run, and where its sources are.
// The values live in one generated unit of the build folder rather than in
// compile definitions, so that the tests' own units compile the same in every
// clone and every build folder (and a compiler cache can share them).
#pragma once

#include <string>

namespace build_paths {
extern const char* const program;            // vornax
extern const char* const synthetic_program;  // vornax_synthetic, built from the synthetic tables
extern const char* const pack_probe;         // vornax_pack_probe
extern const char* const overlap_probe;      // vornax_overlap_probe
extern const char* const members_probe;      // vornax_members_probe
extern const char* const tablegen;           // vornax_tablegen
extern const char* const synthetic_tables;   // the synthetic set's build tables, as the build wrote them
extern const char* const demo_cartridge;     // the demo cartridge's dump, as the build wrote it
extern const char* const demo_save;          // the demo cartridge's save image, beside the dump
extern const char* const adaptergen;         // vornax_adaptergen
extern const char* const stategen;           // vornax_stategen
extern const char* const arena_probe;        // vornax_arena_probe, laid out as vornax
extern const char* const relay;              // vornax_relay, the session relay (tools/relay)
extern const char* const source_dir;         // the repository
extern const char* const cxx_compiler;       // the C++ compiler of this build
extern const char* const archiver;           // its archiver (ar)
extern const char* const core_objects;       // a file naming the core library's objects, one a line
extern const char* const core_object_dir;    // the folder below which the build puts them
extern const char* const seams_objects;      // the same for the stand-ins' library (seams/)
extern const char* const seams_object_dir;
extern const bool has_release_tables;        // the program was built with real build tables

// A path below the repository.
inline std::string source(const std::string& relative) { return std::string(source_dir) + "/" + relative; }
}  // namespace build_paths
