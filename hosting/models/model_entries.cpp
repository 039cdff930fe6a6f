/*
 * Forwards model file loads, file set-up and palette uploads to the model services, printing a
 * trace line before each call when its switch is on. Each switch is looked up on first use and
 * kept in a function-local static, so setting it later has no effect. The register routines
 * instead access the console address itself, with no service in between.
 */
#include "hosting/models/model_entries.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/settings/env_switch.h"
#include "hosting/models/model_services.h"
#include "hosting/p32.h"

namespace {

bool trace_setfile() {
    static const bool on = switch_present("PORT_TRACE_SETFILE");
    return on;
}

template <class T> volatile T& reg(u32 address) {
    return *reinterpret_cast<volatile T*>(static_cast<std::uintptr_t>(address));
}

constexpr u32 BG0OFS = 0x04000010;
constexpr u32 EXMEMCNT = 0x04000204;
constexpr u32 POWCNT1 = 0x04000304;

u16 file_id(const void* fp) {
    u16 id;
    std::memcpy(&id, fp, sizeof id);
    return id;
}
unsigned file_refs(const void* fp) { return static_cast<const u8*>(fp)[2]; }

}  // namespace

void* model_loadfile(void* fp) {
    const bool trace = trace_setfile() && fp;
    if (trace) std::fprintf(stderr, "  model_loadfile fp=%p id=%u refs=%u\n", fp, file_id(fp), file_refs(fp));
    void* buf = shared_file_load_bmd(fp);
    // The count is read again from the same record, so the two lines show what the load did to it.
    if (trace) std::fprintf(stderr, "    model_loadfile -> buf=%p refs=%u\n", buf, file_refs(fp));
    return buf;
}

void model_setfile(Model* model, void* file, s32 a, s32 b) {
    if (trace_setfile()) {
        // The object's first 32-bit word is its table's address; a null model or a zero word
        // prints as zeros instead of being followed.
        const u32 table = model ? *reinterpret_cast<const u32*>(model) : 0;
        const u32 slot1 = table ? p32_widen<const u32>(table)[1] : 0;
        std::fprintf(stderr, "  setfile self=%p vt=%p slot1=%p bmd=%p b=%d (model_vt=%p ma2_vt=%p)\n",
                     static_cast<void*>(model), p32_widen<void>(table), p32_widen<void>(slot1), file, b,
                     static_cast<void*>(&image_model_table(ModelTable::Model)),
                     static_cast<void*>(&image_model_table(ModelTable::ModelAnim2)));
    }
    model_base_set_file(model, file, a, b);
}

void gx_load_tex_palette_logged(const void* data, u32 offset, u32 size) {
    static const bool log = switch_present("VORNAX_TEX_LOG");
    if (log) {
        // The last figure is the offset in 16-byte units: offset 0x01200 prints as 0120.
        std::printf("[palup]  off=%05x size=%05x -> pltt %04x\n", offset, size, offset / 16);
        std::fflush(stdout);
    }
    gx_load_tex_palette(data, offset, size);
}

void reg_bg0_offset_write(u32 value) { reg<u32>(BG0OFS) = value; }
// Read, change and write back, so the other 15 bits keep their values: 0x0800 becomes 0x0880.
void reg_exmem_bit7_set() { reg<u16>(EXMEMCNT) = static_cast<u16>(reg<u16>(EXMEMCNT) | 0x0080); }
void reg_exmem_bit7_clear() { reg<u16>(EXMEMCNT) = static_cast<u16>(reg<u16>(EXMEMCNT) & ~0x0080); }
void reg_exmem_bit11_set() { reg<u16>(EXMEMCNT) = static_cast<u16>(reg<u16>(EXMEMCNT) | 0x0800); }
void reg_exmem_bit11_clear() { reg<u16>(EXMEMCNT) = static_cast<u16>(reg<u16>(EXMEMCNT) & ~0x0800); }
u32 reg_display_power_test() { return reg<u16>(POWCNT1) & 1u; }
