// BTP texture-image sequences: their check and relocation, the binding of
// their names to a model file and their application to a model's materials.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "hal/boot/crash.h"
#include "hal/cartridge/load_file.h"
#include "src/files/shared_file.h"
#include "src/models/animation.h"
#include "src/models/bmd.h"
#include "src/models/file_registry.h"

namespace {

// Takes a texture-sequence file from raw bytes to material changes, in stages that must run in
// order. btp_check bounds the contents, and btp_relocate_checked turns offsets into pointers and
// enters the file with its size in this registry. BTP::BindToModel then writes model indices into
// the name records, and Update uses those to set a picture and palette per material for the
// current frame. The later stages ask the registry before they follow the file's pointers.
std::map<const void*, u32>& checked() { return btp_registry(); }

// Copies the bytes because a record may be read through a byte pointer that promises no alignment.
u32 rd32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}
u16 rd16(const u8* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}

// Reads the file in both its forms. With base 0 the words are offsets and pass through; otherwise
// they are addresses and ptr() takes the base off. With base 0x1000, word 0x1024 gives 0x24, while
// 0x0FFF gives 0xFFFFFFFF, which table() and name() both turn down. A zero word stays zero in
// either form.
struct View {
    const u8* file;
    u32 size;
    u32 base;
    u32 ptr(u32 word) const {
        if (base == 0 || word == 0) return word;
        return word < base ? 0xFFFFFFFFu : word - base;
    }
    // The offset is compared with the size before the subtraction, which therefore cannot wrap.
    // Offset 0 is the header, so it is accepted only for a table of no bytes.
    bool table(u32 offset, u64 bytes, u32 align) const {
        return offset % align == 0 && offset <= size && bytes <= u64(size) - offset && (offset != 0 || bytes == 0);
    }
    // Offset 0 means no name and passes. Otherwise a terminator must come before the end of the
    // file, so that the strcmp in find_named stops inside it.
    bool name(u32 offset) const {
        return offset == 0 || (offset < size && std::memchr(file + offset, 0, size - offset) != nullptr);
    }
};

// The header words and the record name words that become pointers.
std::vector<u32> plan(const u8* file) {
    // Collects the positions of the words, not their values. It must run while the words are still
    // offsets, because the loops below follow them from the start of the file. Zero words are left
    // out, so that an absent table or name stays null after the base is added.
    std::vector<u32> out;
    auto take = [&](u32 at) {
        if (rd32(file + at)) out.push_back(at);
    };
    const u32 textures = rd32(file + 4), palettes = rd32(file + 0x0C), materials = rd32(file + 0x20);
    take(0x04);
    // The name word lies at byte 4 of a record. With the table at 0x24, record 2 gives 0x24 + 16 +
    // 4 = 0x38.
    for (u32 i = 0; textures && i < rd16(file + 2); ++i) take(textures + i * 8 + 4);
    take(0x0C);
    for (u32 i = 0; palettes && i < rd16(file + 8); ++i) take(palettes + i * 8 + 4);
    take(0x10);
    take(0x14);
    take(0x18);
    take(0x20);
    for (u32 i = 0; materials && i < rd16(file + 0x1C); ++i) take(materials + i * 12 + 4);
    return out;
}

// The index of the entry named `name` among `count` records of `stride` bytes
// whose name pointer is at `name_at` (first match), or -1.
s32 find_named(const u8* records, u32 count, u32 stride, u32 name_at, const char* name) {
    for (u32 i = 0; records && i < count; ++i) {
        const char* n = bmd_ptr<const char>(rd32(records + i * stride + name_at));
        if (n && std::strcmp(n, name) == 0) return s32(i);
    }
    return -1;
}

}  // namespace

// Returns null for an accepted file, otherwise a phrase for the log line. The base is 0 for a raw
// file and the file's own address once it is relocated. The order matters: the header must fit
// before its words are read, and a table must be bounded before its records are.
const char* btp_check(const u8* file, u32 size, u32 base) {
    if (size < 0x24) return "shorter than its header";
    const View v{file, size, base};
    const u32 tex_count = rd16(file + 2), pal_count = rd16(file + 8), mat_count = rd16(file + 0x1C);
    const u32 textures = v.ptr(rd32(file + 4)), palettes = v.ptr(rd32(file + 0x0C));
    const u32 frames = v.ptr(rd32(file + 0x10)), tex_list = v.ptr(rd32(file + 0x14));
    const u32 pal_list = v.ptr(rd32(file + 0x18)), materials = v.ptr(rd32(file + 0x20));
    if (!v.table(textures, u64(tex_count) * 8, 4)) return "texture-name records leave the file";
    if (!v.table(palettes, u64(pal_count) * 8, 4)) return "palette-name records leave the file";
    if (!v.table(materials, u64(mat_count) * 12, 4)) return "material records leave the file";
    for (u32 i = 0; i < tex_count; ++i)
        if (!v.name(v.ptr(rd32(file + textures + i * 8 + 4)))) return "texture name leaves the file";
    for (u32 i = 0; i < pal_count; ++i)
        if (!v.name(v.ptr(rd32(file + palettes + i * 8 + 4)))) return "palette name leaves the file";
    for (u32 i = 0; i < mat_count; ++i) {
        const u8* rec = file + materials + i * 12;
        if (!v.name(v.ptr(rd32(rec + 4)))) return "material name leaves the file";
        // Summed in 64 bits, so the doubled value below cannot wrap. First change 3 and count 2
        // give end 5, so a list must hold 10 bytes.
        const u64 end = u64(rd16(rec + 10)) + rd16(rec + 8);
        if (!v.table(frames, end * 2, 2) || !v.table(tex_list, end * 2, 2)) return "change lists leave the file";
        // Checked only when there are palette records, the same condition under which Update reads
        // this list.
        if (pal_count && !v.table(pal_list, end * 2, 2)) return "palette list leaves the file";
        // Every material shows a picture from frame 0 on.
        bool from_start = false;
        // Update looks for a change at or before the current frame, so one at frame 0 guarantees a
        // match. A material with no changes at all is refused here too.
        for (u32 k = rd16(rec + 10); k < end; ++k) from_start = from_start || rd16(file + frames + k * 2) == 0;
        if (!from_start) return "a material has no change at frame 0";
        for (u32 k = rd16(rec + 10); k < end; ++k) {
            if (rd16(file + tex_list + k * 2) >= tex_count) return "change names a texture record the file lacks";
            if (pal_count && rd16(file + pal_list + k * 2) >= pal_count)
                return "change names a palette record the file lacks";
        }
    }
    return nullptr;
}

bool btp_is_checked(const void* file) { return file && checked().count(file) != 0; }


// A file already in the registry returns at once, since adding the base twice would ruin its
// pointers. When the second check fails, the words are shifted back and the file stays
// unregistered.
bool btp_relocate_checked(void* file, u32 size, const char* label) {
    if (!file) return false;
    if (btp_is_checked(file)) return true;
    u8* p = static_cast<u8*>(file);
    const char* why = size == 0 ? "its size is not known" : (p32_narrow(file) % 4 ? "the file does not start on a word" : btp_check(p, size));
    if (why) {
        std::fprintf(stderr, "[anim] %s: %s; the texture sequence is refused\n", label, why);
        return false;
    }
    // Taken before the first shift, because plan reads the tables through offsets.
    const std::vector<u32> words = plan(p);
    const u32 base = p32_narrow(file);
    // Adds modulo 2^32, so adding 0 - base undoes adding base exactly: 0x24 becomes base + 0x24
    // and then 0x24 again.
    auto shift = [&](u32 at, u32 by) {
        const u32 w = rd32(p + at) + by;
        std::memcpy(p + at, &w, 4);
    };
    for (u32 at : words) shift(at, base);
    // Checked again in pointer form because a shifted word may lie over a count, a list or another
    // word that the first check had read.
    if ((why = btp_check(p, size, base))) {
        for (u32 at : words) shift(at, 0u - base);
        std::fprintf(stderr, "[anim] %s: %s once its offsets are pointers; the texture sequence is refused\n", label,
                     why);
        return false;
    }
    // The size is kept because BindToModel needs it to repeat the check.
    checked()[file] = size;
    return true;
}

// Relocates only when this load holds the sole reference; with more holders the data is returned
// as it stands. On refusal the reference just taken is released and the caller gets null.
void* BMD::RelocateTextureList(SharedFilePtr* handle) {
    void* data = SharedFilePtr::Load(handle);
    if (!data || handle->ref_count != 1) return data;
    char label[32];
    std::snprintf(label, sizeof label, "file id %#x", handle->file_id);
    if (!btp_relocate_checked(data, file_extent(data), label)) {
        SharedFilePtr::Release(handle);
        return nullptr;
    }
    return data;
}

// Replaces name look-ups by indices: the first half-word of a sequence record receives the
// position of the model entry of the same name. Both files must have passed their checks and been
// relocated, since names are followed as pointers.
void BTP::BindToModel(void* model_file, void* sequence_file) {
    if (!bmd_is_relocated(model_file) || !btp_is_checked(sequence_file)) {
        std::fprintf(stderr, "[anim] texture sequence %p or model %p was not checked; nothing bound\n", sequence_file,
                     model_file);
        return;
    }
    u8* s = static_cast<u8*>(sequence_file);
    const BmdHeader* h = bmd_header(model_file);
    struct Kind {
        u32 count_at, records_at, stride;
        const u8* model_records;
        u32 model_count, model_stride;
    };
    // A row pairs one table of the sequence (position of its count, position of its pointer,
    // record size) with the model table its names are searched in. Names are at byte 4 of a
    // sequence record but at byte 0 of a model record.
    const Kind kinds[3] = {
        {2, 4, 8, bmd_ptr<const u8>(h->textures), h->texture_count, 20},
        {8, 0x0C, 8, bmd_ptr<const u8>(h->palettes), h->palette_count, 16},
        {0x1C, 0x20, 12, bmd_ptr<const u8>(h->materials), h->material_count, 48},
    };
    anim_skips_forget(sequence_file);
    // Every name is looked up before any index is written: a sequence (a file
    // a mod may supply) naming a picture, palette or material the model file
    // lacks is refused whole with one line and stays unbound.
    std::vector<std::pair<u8*, u16>> bound;
    for (const Kind& k : kinds) {
        u8* records = bmd_ptr<u8>(rd32(s + k.records_at));
        for (u32 i = 0; records && i < rd16(s + k.count_at); ++i) {
            const char* name = bmd_ptr<const char>(rd32(records + i * k.stride + 4));
            // A record without a name counts as not found and refuses the whole sequence.
            const s32 found = name ? find_named(k.model_records, k.model_count, k.model_stride, 0, name) : -1;
            if (found < 0) {
                std::fprintf(stderr, "[anim] texture sequence %p: \"%s\" is not in the model file; nothing bound\n",
                             sequence_file, name ? name : "");
                return;
            }
            bound.emplace_back(records + i * k.stride, u16(found));
        }
    }
    // The indices are written over the file's own records; a file whose
    // records lie over its header, lists or names would change what its check
    // accepted, so it is checked again and, failing, put back as it was.
    std::vector<u16> before;
    // Saves the old half-words in the order of the writes, so that entry i of one list belongs to
    // entry i of the other.
    for (const auto& [record, index] : bound) {
        before.push_back(rd16(record));
        std::memcpy(record, &index, 2);
    }
    if (const char* why = btp_check(s, checked()[sequence_file], p32_narrow(sequence_file))) {
        // Undone from last to first because records may overlap. If two writes hit the same bytes,
        // the second saved value is the first write's index; only restoring the first one last
        // brings the original back.
        for (std::size_t i = bound.size(); i-- > 0;) std::memcpy(bound[i].first, &before[i], 2);
        std::fprintf(stderr, "[anim] texture sequence %p: bound, %s; nothing bound\n", sequence_file, why);
    }
}

// Returns 0xFFFF when at least one material was set and 0 when none was. The sequence must have
// been bound to this model's file, and the ranges of the stored indices are tested again below.
u32 TextureSequenceOps::Update(TextureSequence* sequence, ModelData* data) {
    const u8* s = sequence->file.get();
    if (!s || !data->file || !btp_is_checked(s)) return 0;
    // The frame has 12 fraction bits, so 0x2800 is frame 2.
    const u32 i = u32(sequence->anim.frame >> 12);
    // A sequence of no frames stands on frame 0, which its check made sure
    // every material has.
    if (i >= std::max<u32>(rd16(s), 1)) Crash();
    const BmdHeader* h = bmd_header(data->file.get());
    const u8* textures = bmd_ptr<const u8>(rd32(s + 4));
    const u8* palettes = bmd_ptr<const u8>(rd32(s + 0x0C));
    const u16* frames = bmd_ptr<const u16>(rd32(s + 0x10));
    const u16* tex_list = bmd_ptr<const u16>(rd32(s + 0x14));
    const u16* pal_list = bmd_ptr<const u16>(rd32(s + 0x18));
    const u8* materials = bmd_ptr<const u8>(rd32(s + 0x20));
    const bool has_palettes = rd16(s + 8) != 0;
    const BmdTexture* ft = bmd_ptr<const BmdTexture>(h->textures);
    const BmdPalette* fp = bmd_ptr<const BmdPalette>(h->palettes);
    const BmdMaterial* fm = bmd_ptr<const BmdMaterial>(h->materials);
    u32 result = 0;
    for (u32 r = 0; r < rd16(s + 0x1C); ++r) {
        const u8* rec = materials + r * 12;
        const u16 m = rd16(rec);
        // A record left unbound (its sequence was refused at binding) or with
        // no change up to this frame sets nothing.
        if (m == 0xFFFF) {
            if (anim_skip_first(s, r))
                std::fprintf(stderr, "[anim] texture sequence %p: material record %u is not bound; skipped\n",
                             static_cast<const void*>(s), r);
            continue;
        }
        const u32 first = rd16(rec + 10), count = rd16(rec + 8);
        s32 pick = -1;
        // Keeps the last entry that is not after the frame: with changes at 0, 10 and 20, frame 12
        // picks the one at 10. This is the latest change as long as the list is in ascending
        // order.
        for (u32 k = first; k < first + count; ++k)
            if (frames[k] <= i) pick = s32(k);
        if (pick < 0) {
            if (anim_skip_first(s, r))
                std::fprintf(stderr,
                             "[anim] texture sequence %p: material record %u has no change by frame %u; skipped\n",
                             static_cast<const void*>(s), r, i);
            continue;
        }
        // The list names a record of the sequence, and that record's first half-word is the
        // model's texture index written by BindToModel.
        const u16 t = rd16(textures + tex_list[pick] * 8);
        // Indices bound to another model file than this one are not used.
        if (m >= h->material_count || t >= h->texture_count) {
            if (anim_skip_first(s, r))
                std::fprintf(stderr, "[anim] texture sequence %p: bound to another model; record %u skipped\n",
                             static_cast<const void*>(s), r);
            continue;
        }
        MaterialRecord& mat = data->materials[m];
        mat.teximage_param = fm[m].teximage_flags | ft[t].teximage_param;
        if (has_palettes) {
            // An index past the model's palettes leaves the old palette base while the new picture
            // still applies. The base counts 8-byte units for texture format 2 and 16-byte units
            // otherwise, so offset 0x100 becomes 0x20 or 0x10.
            const u16 p = rd16(palettes + pal_list[pick] * 8);
            if (p < h->palette_count)
                mat.pltt_base = fp[p].vram_offset >> (((ft[t].teximage_param >> 26) & 7) == 2 ? 3 : 4);
        }
        result = 0xFFFF;
    }
    return result;
}

// Setting the file already in place changes only mode and speed; the current frame goes on and
// start_frame is ignored. A null or unchecked file starts with 0 frames, and Update does nothing
// for it.
void TextureSequence::SetAnim(void* file, u32 mode, fx32 speed, u32 start_frame) {
    if (this->file.get() == file) {
        anim.SetFlags(mode);
        anim.speed = speed;
        return;
    }
    this->file = static_cast<u8*>(file);
    const u32 frames = file && btp_is_checked(file) ? rd16(static_cast<const u8*>(file)) : 0;
    anim.Start(frames, mode, speed, start_frame);
}

// The speed 4096 is one whole frame in the 12-bit fraction that Update shifts away.
void player_texseq_start(TextureSequence* sequence, void* file) { sequence->SetAnim(file, 0, 4096, 0); }
