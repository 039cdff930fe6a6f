// The 2D register audit's tables, shared by the sampler and hooks
// (register_audit.cpp) and the report (register_audit_report.cpp). Every table
// is fixed in size; what does not fit is dropped, and counted where the report
// shows a drop count.
#pragma once

#include <cstdint>

#include "hosting/types.h"

namespace ppu_audit {

// Up to six distinct values of one row with their counts, the samples in which
// the value was not 0 and the first such sample (-1 until then).
struct Tracked {
    static constexpr int kMost = 6;
    u32 value[kMost];
    u32 count[kMost];
    int held;
    u32 nonzero;
    int first;
};

inline constexpr int kEngineA = 1, kEngineB = 2;

struct RegisterRow {
    const char* name;
    u32 offset;
    int width;    // bytes
    int engines;  // kEngineA | kEngineB
    int live;     // the engines whose live picture path reads it
};
inline constexpr int kRegisterRows = 39;
extern const RegisterRow kRegisters[kRegisterRows];

struct Region {
    const char* name;
    u32 start;
    u32 size;
    int engine;  // 0 A, 1 B
};
inline constexpr int kDecodeRegions = 9;
extern const Region kDecodeInputs[kDecodeRegions];

struct TouchRow {
    const char* name;
    u32 address;
};
inline constexpr int kTouchRows = 7;
extern const TouchRow kTouch[kTouchRows];

inline constexpr int kLayerRows = 6;
extern const char* const kLayerNames[kLayerRows];

inline constexpr int kCommandRows = 40;
inline constexpr int kGeometryCommands = 33;
struct CommandRow {
    int command;  // the command byte, -1 for the rows after the commands
    const char* name;
};
extern const CommandRow kCommands[kCommandRows];

struct OamTriple {
    u16 attr0, attr1, attr2;
    u32 count;
};
struct OamEntry {
    u16 attr0, attr1, attr2;
    u16 index;
};
struct OamCensus {
    static constexpr int kTriples = 20;
    static constexpr int kFirstEntries = 128;
    u32 mode_entries[4];
    u32 mosaic;
    u32 mode_samples[4];
    OamTriple triples[kTriples];
    int triple_count;
    u32 triples_dropped;
    OamEntry first[kFirstEntries];
    int first_count;
    bool first_taken;
};

struct TriangleSummary {
    u32 triangles, offscreen, degenerate, nonfinite, drawable;
    float box[6];  // x min, x max, y min, y max, z min, z max
};

struct BgBase {
    u16 control;
    u32 screen, character;
    u32 screen_nonzero, character_nonzero;
};

struct CopyRegion {
    const char* name;
    u32 start, end;  // end exclusive
};
inline constexpr int kCopyRegions = 9;
extern const CopyRegion kCopyRegionTable[kCopyRegions];

struct CopyDestination {
    u64 destination;
    u32 bytes;
    u64 source;
    u32 source_nonzero;
};

struct WordMove {
    u64 source, destination;
    u32 bytes;
    u32 source_nonzero;
    u32 moves;
};

struct IoHit {
    u32 address, value;
    u32 width;
    bool write;
    u32 count;
};

struct Audit {
    Tracked registers[2][kRegisterRows];
    OamCensus oam[2];
    Tracked touch[kTouchRows];
    Tracked layer[kLayerRows];
    Tracked commands[kCommandRows];
    TriangleSummary triangles;
    BgBase bases[8];

    u32 copy_count[kCopyRegions];
    u64 copy_bytes[kCopyRegions];
    u32 elsewhere_count;
    u64 elsewhere_bytes;
    static constexpr int kDestinations = 16;
    CopyDestination destinations[kDestinations];
    int destination_count;

    static constexpr int kMoves = 24;
    WordMove moves[kMoves];
    int move_count;
    u32 moves_dropped;

    static constexpr int kHits = 64;
    IoHit hits[kHits];
    int hit_count;
    u32 hits_dropped;

    bool started;  // the first sample was taken
    char seam[32];
    int samples;
    bool regions_dumped;
};

Audit& audit();

// Adds one sample's value to a row; `sample` is the sample's 0-based number.
void track(Tracked& row, u32 value, int sample);
// Nonzero bytes in [address, address + size), counting only what lies inside
// the console's held fixed ranges (0 for the rest).
u32 console_nonzero(u32 address, u32 size);
// Whether one held fixed range wholly holds [address, address + size).
bool console_held(u32 address, u32 size);

}  // namespace ppu_audit
