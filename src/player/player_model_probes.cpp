// The Player's model probes and the versus colour probe's material lines.
#include "src/player/player_model_probes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/settings/env_switch.h"
#include "render/texture/texture_cache.h"
#include "src/models/bmd.h"
#include "src/models/model.h"
#include "src/player/player.h"
#include "src/player/player_render.h"
#include "src/player/player_services.h"

namespace {

// Prints what a model is made of, draws a model at the level's scale and reports how the head part
// sits against the body. The dump and the material lines start from the header at the front of the
// model's file and take the live material records from the model. The level draw runs the dump
// first when its switch is on, then settles the scale, prints its probe line and renders. The one
// thing written to a model here is the transform that this draw overwrites.
constexpr int kRemembered = 16;

// The file begins with its header, so the file pointer is read as one. Null covers both a missing
// model and a model without a file.
const BmdHeader* header_of(const Model* m) {
    return m && m->data.file ? reinterpret_cast<const BmdHeader*>(m->data.file.get()) : nullptr;
}
// An empty name replaces a null one, because %s must not be given a null pointer.
const char* name_at(u32 word) {
    const char* n = bmd_ptr<const char>(word);
    return n ? n : "";
}

}  // namespace

int player_texmodel_dump(Model* model) {
    const BmdHeader* h = header_of(model);
    if (!h) return 0;
    static const void* seen[kRemembered];
    static int count;
    for (int i = 0; i < count; ++i)
        if (seen[i] == h) return 0;
    if (count < kRemembered) seen[count++] = h;
    std::printf("[texmodel] file=%p tex=%u pal=%u mat=%u\n", static_cast<const void*>(h), unsigned(h->texture_count),
                unsigned(h->palette_count), unsigned(h->material_count));
    const BmdTexture* t = bmd_ptr<const BmdTexture>(h->textures);
    for (u32 i = 0; t && i < h->texture_count; ++i) {
        // Width and height are 8 shifted by three-bit fields, so a field of 3 gives 64. The low 16
        // bits count the offset in units of 8: 0x100 prints as 0x800.
        const u32 w = t[i].teximage_param;
        std::printf("  tex %2u %-20s flags %08x fmt %u %3dx%-3d size %5u vramoff %05x\n", unsigned(i), name_at(t[i].name),
                    unsigned(w), unsigned((w >> 26) & 7), 8 << ((w >> 20) & 7), 8 << ((w >> 23) & 7),
                    unsigned(t[i].size), unsigned((w & 0xFFFF) * 8));
    }
    // The offset is divided by 16 to give the unit that pltt_base counts in: 0x120 prints as 0x12.
    const BmdPalette* p = bmd_ptr<const BmdPalette>(h->palettes);
    for (u32 i = 0; p && i < h->palette_count; ++i)
        std::printf("  pal %2u %-20s size %5u vramoff %05x -> pltt %04x\n", unsigned(i), name_at(p[i].name),
                    unsigned(p[i].size), unsigned(p[i].vram_offset), unsigned(p[i].vram_offset / 16));
    const BmdMaterial* fm = bmd_ptr<const BmdMaterial>(h->materials);
    // The live records win over the file's values where they exist. Names and the texture and
    // palette indices come from the file either way, and pltt prints 0 without records.
    const MaterialRecord* rm = model->data.materials.get();
    for (u32 i = 0; fm && i < h->material_count; ++i)
        std::printf("  mat %2u %-20s tex %3d pal %3d teximage %08x pltt %04x attr %08x difamb %08x\n", unsigned(i),
                    name_at(fm[i].name), int(fm[i].texture), int(fm[i].palette),
                    unsigned(rm ? rm[i].teximage_param : fm[i].teximage_flags), unsigned(rm ? rm[i].pltt_base : 0),
                    unsigned(rm ? rm[i].polygon_attr : fm[i].polygon_attr), unsigned(rm ? rm[i].dif_amb : fm[i].dif_amb));
    return 1;
}

void model_render_level_scaled(Model* model, int arg) {
    if (!model) return;
    static const bool tex_log = switch_nonzero_on("VORNAX_TEX_LOG");
    static const bool scale_set = switch_present("VORNAX_LEVEL_SCALE");
    static const long scale_switch = switch_number("VORNAX_LEVEL_SCALE");
    static const bool probe = switch_nonzero_on("VORNAX_MODEL_PROBE");
    if (tex_log) player_texmodel_dump(model);
    // Presence is asked apart from the number, so that a scale set to 0 still replaces the level's
    // own.
    const s32 scale = scale_set ? s32(scale_switch) : level_model_scale();
    if (probe) {
        const BmdHeader* h = header_of(model);
        double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        const BmdBone* b = h ? bmd_ptr<const BmdBone>(h->bones) : nullptr;
        for (u32 i = 0; b && i < h->bone_count; ++i)
            for (int k = 0; k < 3; ++k) {
                const double v = b[i].translation[k] / 4096.0;
                // The first bone seeds both ends; starting from 0 would stretch the range to the
                // origin. Bones at 2.0 and 5.0 print 2 to 5, with no parent's translation added.
                if (i == 0 || v < lo[k]) lo[k] = v;
                if (i == 0 || v > hi[k]) hi[k] = v;
            }
        std::printf("[mprobe] shift %u (arg %d) bones %u scale %d (%.3f) part.t x[%.3f..%.3f] y[%.3f..%.3f] z[%.3f..%.3f]\n",
                    unsigned(h ? h->scale_shift : 0), arg, unsigned(h ? h->bone_count : 0), int(scale), scale / 4096.0,
                    lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    }
    // Clears the translation as well, whatever transform the model had. The scale stays out of the
    // matrix and goes to Render as a vector.
    std::memset(&model->transform, 0, sizeof model->transform);
    model->transform.m[0][0] = model->transform.m[1][1] = model->transform.m[2][2] = 4096;
    const fx32 vector[3] = {scale, scale, scale};
    Model::Render(model, vector);
}

void player_material_lines(Player* p, const char* which, Model* model) {
    const int frame = player_render_probe_frame();
    const int slot = p ? int(p->mPlayerNo) : -1;
    const BmdHeader* h = header_of(model);
    if (!model || !h) {
        std::fprintf(stderr, "[vscol] f%d slot%d %s model=NULL\n", frame, slot, which);
        return;
    }
    const MaterialRecord* rec = model->data.materials.get();
    std::fprintf(stderr, "[vscol] f%d slot%d %s hdr=%p rec=%p\n", frame, slot, which, static_cast<const void*>(h),
                 static_cast<const void*>(rec));
    const u8* palettes = reinterpret_cast<const u8*>(std::uintptr_t{kTexPaletteWindow});
    for (u32 i = 0; rec && i < h->material_count; ++i) {
        const u32 base = rec[i].pltt_base;
        u16 col[4] = {};
        // pltt_base counts 16-byte steps: base 3 reads bytes 48 to 55. The 64-bit product cannot
        // wrap, and colours that would run past the palette memory print as 0.
        if (u64(base) * 16 + sizeof col <= kTexPaletteDecodeSize) std::memcpy(col, palettes + u64(base) * 16, sizeof col);
        std::fprintf(stderr, "[vscol] f%d slot%d %s mat%u base=%d col=%04x,%04x,%04x,%04x\n", frame, slot, which,
                     unsigned(i), int(base), col[0], col[1], col[2], col[3]);
    }
}

bool player_head_probe_on() {
    static const bool on = switch_number("VORNAX_YHD_PROBE") != 0;
    return on;
}

// The head part's place against the body's head bone: the translation
// difference (20.12), its length, and the rotation difference, the largest
// difference between the two matrices' rotation entries (1.0 = 4096).
void player_head_probe(Player* p, const Model* head, const Matrix4x3* bone) {
    if (!p || !head || !player_head_probe_on()) return;
    static bool told;
    if (!told) {
        told = true;
        std::printf("[yhd] frame spd sink u690 u694 angY angX angZ dtrx dtry dtrz |dtr| drot\n");
    }
    // Without a bone these stay 0, so a row of zeros can also mean that there was nothing to
    // compare with.
    s64 d[3] = {0, 0, 0};
    s64 drot = 0;
    if (bone) {
        for (int k = 0; k < 3; ++k) d[k] = s64(head->transform.m[3][k]) - bone->m[3][k];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const s64 diff = s64(head->transform.m[r][c]) - bone->m[r][c];
                drot = std::max(drot, diff < 0 ? -diff : diff);
            }
    }
    // Squared as doubles, where large differences cannot overflow. The length stays in raw 20.12
    // units: 3, 4, 0 prints 5.0.
    const double length = std::sqrt(double(d[0]) * double(d[0]) + double(d[1]) * double(d[1]) + double(d[2]) * double(d[2]));
    std::printf("[yhd] %d %.1f %d %d %d %d %d %d %d %d %d %.1f %d\n", player_render_probe_frame(), p->horzSpeed / 4096.0,
                int(p->mSinkDepth), int(p->mBodyLift), int(p->mBodyShift), int(p->rotation[1]), int(p->rotation[0]),
                int(p->rotation[2]), int(d[0]), int(d[1]), int(d[2]), length, int(drot));
}
