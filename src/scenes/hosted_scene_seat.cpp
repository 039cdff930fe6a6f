#include "src/scenes/hosted_scene_seat.h"

#include <cstdio>
#include <new>

#include "src/framework/fbase.h"
#include "src/framework/heap.h"
#include "src/scenes/scenes_services.h"

fBase_c* hosted_scene_new(std::size_t size, u16 scene) {
    void* block = Memory::operator_new(size);
    if (!block) return nullptr;
    fBase_c* process = new (block) fBase_c;
    seat_bind(process, image_scene_table(scene));
    process->flags |= 0x05;
    return process;
}

bool hosted_scene_fill(u16 scene, const char* tag, int expected, bool* seated) {
    const int raw = port_scene_fill_rom(image_scene_table(scene).word, 18);
    if (*seated) return false;
    *seated = true;
    if (raw != expected)
        std::fprintf(stderr,
                     "  [%s] VTABLE SHAPE: port_scene_fill_rom left %u raw QV word(s) in the 18-slot table, "
                     "expected %d\n",
                     tag, static_cast<unsigned>(raw), expected);
    return true;
}
