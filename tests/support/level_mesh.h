// A collision mesh of triangles given in world units, registered in the
// collision world as a level's mesh (no owner) or an actor's: the KCL file
// (tests/support/kcl_builder.h) and its attribute table in low memory, as the
// level loader keeps them, every attribute index the default floor's. The
// low memory stays mapped; the collision world's reset forgets the mesh.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "platform/fixed_memory.h"
#include "src/collision/bgw.h"
#include "src/collision/kcl.h"
#include "tests/support/kcl_builder.h"

struct dActor_c;

namespace level_mesh {

// The octree of a mesh within 4096 units of the origin on every axis.
inline kcl_fixture::Options wide_options() {
    kcl_fixture::Options o;
    o.origin[0] = o.origin[1] = o.origin[2] = -4096;
    o.size_log2 = 13;
    o.top_shift = 10;
    return o;
}

inline dBgW_Kc* add(const std::vector<kcl_fixture::Tri>& tris, dActor_c* owner = nullptr,
                    const kcl_fixture::Options& o = wide_options()) {
    const std::vector<uint8_t> bytes = kcl_fixture::build(tris, o);
    const char* why = nullptr;
    EXPECT_TRUE(kcl_check(bytes.data(), u32(bytes.size()), &why)) << (why ? why : "");
    void* block = low_map(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    kcl_relocate(block);
    u16 attributes = 1;
    for (const kcl_fixture::Tri& t : tris) attributes = t.attribute >= attributes ? u16(t.attribute + 1) : attributes;
    auto* clps = static_cast<ClpsTable*>(low_map(sizeof(ClpsTable) + attributes * sizeof(CLPS)));
    std::memcpy(clps->magic, "CLPS", 4);
    clps->entrySize = sizeof(CLPS);
    clps->entryCount = attributes;
    for (u16 i = 0; i < attributes; ++i) {
        const CLPS entry{kClpsDefaultLow, kClpsDefaultHigh};
        std::memcpy(&clps->entries[i], &entry, sizeof entry);
    }
    auto* mesh = new (low_map(sizeof(dBgW_Kc))) dBgW_Kc();
    dBgW_Kc::SetFile(mesh, static_cast<const KclFile*>(block), clps);
    EXPECT_EQ(dBgW::Register(mesh, owner), 1u);
    return mesh;
}

// An upright rectangle from (x0, z0) to (x1, z1) between heights y0 and y1,
// facing both ways.
inline void wall(std::vector<kcl_fixture::Tri>* out, double x0, double z0, double x1, double z1, double y0, double y1) {
    const double a[3] = {x0, y0, z0}, b[3] = {x1, y0, z1}, c[3] = {x1, y1, z1}, d[3] = {x0, y1, z0};
    kcl_fixture::quad(out, a, b, c, d);
    kcl_fixture::quad(out, d, c, b, a);
}

// A level floor (or ceiling, facing down) at height y over x and z in
// [x0, x1] x [z0, z1].
inline void floor(std::vector<kcl_fixture::Tri>* out, double y, double x0, double z0, double x1, double z1,
                  bool facing_down = false) {
    const double a[3] = {x0, y, z0}, b[3] = {x0, y, z1}, c[3] = {x1, y, z1}, d[3] = {x1, y, z0};
    if (facing_down)
        kcl_fixture::quad(out, d, c, b, a);
    else
        kcl_fixture::quad(out, a, b, c, d);
}

}  // namespace level_mesh
