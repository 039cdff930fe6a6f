// The cave object module's static initialisers' file references (see the
// header): one reference per file, made from its file number.
#include "src/actors/courses/cave_module_files.h"

#include "hal/cartridge/load_file.h"
#include "hosting/image_band.h"
#include "hosting/seats/course_cast_entries.h"
#include "src/actors/courses/cave_module_states.h"
#include "src/files/shared_file.h"

namespace {

struct CaveModuleFiles {
    SharedFilePtr cave[kCaveModuleFileCount];
    SharedFilePtr clock[kClockUnitFileCount];
    GlobalDestructorNode cave_exits[kCaveModuleFileCount];
    GlobalDestructorNode clock_exits[kClockUnitFileCount];
};
VX_IMAGE_BAND_OBJECT(CaveModuleFiles, vornax_band_cave_module_files, 1000);

// The runs of each initialiser: {first index, count}.
struct Run {
    u32 first, count;
};
constexpr Run kCaveRuns[6] = {{0, 4}, {4, 4}, {8, 11}, {19, 4}, {23, 1}, {24, 2}};
constexpr Run kClockRuns[7] = {{0, 6}, {6, 2}, {8, 4}, {12, 2}, {14, 4}, {18, 4}, {22, 2}};

// A reference made again keeps its one place on the destructor chain: its
// node is entered only the first time, so the chain never runs into itself.
void make(SharedFilePtr* ref, u16 handle, GlobalDestructorNode* exit) {
    if (exit->object == 0) {
        static_file_ref_build(ref, handle, exit);
        return;
    }
    SharedFilePtr::Construct(ref, handle);
}

}  // namespace

void cav_module_static_initialisers() {
    CaveModuleFiles& m = vornax_band_cave_module_files;
    cave_module_state_tables();
    for (const Run& r : kCaveRuns)
        for (u32 i = r.first; i < r.first + r.count; ++i) make(&m.cave[i], kCaveModuleFiles[i], &m.cave_exits[i]);
}

void clk_module_static_initialisers() {
    CaveModuleFiles& m = vornax_band_cave_module_files;
    for (const Run& r : kClockRuns)
        for (u32 i = r.first; i < r.first + r.count; ++i)
            make(&m.clock[i], static_cast<u16>(kClockUnitFirstFile + i), &m.clock_exits[i]);
}

SharedFilePtr* cave_module_file(u16 handle) {
    CaveModuleFiles& m = vornax_band_cave_module_files;
    for (u32 i = 0; i < kCaveModuleFileCount; ++i)
        if (kCaveModuleFiles[i] == handle) return &m.cave[i];
    if (handle >= kClockUnitFirstFile && handle < kClockUnitFirstFile + kClockUnitFileCount)
        return &m.clock[handle - kClockUnitFirstFile];
    return nullptr;
}
