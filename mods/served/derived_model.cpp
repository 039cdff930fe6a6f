// The derived model of the minigame character swap: the wall's first three of
// each section kept, the body (and a head) appended with their indices moved,
// their vertices rescaled to the wall's scale and their transforms re-bound to
// the wall's seventeen bones, and compressed textures made 8-bit paletted.
#include <cstring>

#include "mods/served/model_parse.h"

namespace {

// Builds one model file from a wall model, a body and an optional head. The compose function first
// checks bone names and counts, keeps the first three lists, textures, palettes and materials of
// the wall, and appends the parts behind them with shifted indices. It then hangs the parts' lists
// on the wall's seventeen bones, turns 4x4-compressed textures into 8-bit paletted ones and writes
// the bytes. Functions that can refuse return a reason as text, or null when all went well; the
// transcoder returns a bool. The order matters: indices are final only once all parts are
// appended.
u32 le32(const u8* p) { return p[0] | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
u16 le16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }
void put32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = u8(v >> (8 * i));
}

// The body's first fifteen bones must have these names in this order, because append_part moves
// them to wall bones by number alone. The sixteenth is counted but its name is not checked.
const char* const kBodyBones[15] = {"skl_root", "leg_l1", "leg_l2",  "ankle_l1", "leg_r1",
                                    "leg_r2",   "ankle_r1", "spin",  "arm_l1",   "arm_l2",
                                    "wrist_l1", "arm_r1", "arm_r2", "wrist_r1", "face_1"};

constexpr u32 kFormat8Bit = 4, kFormat4x4 = 5;

// The format sits in bits 26 to 28 of the word at offset 16 of the record.
u32 texture_format(const u8 record[20]) { return (le32(record + 16) >> 26) & 7; }

// Moves a material's texture and colour-table indices past those already placed.
void move_material(u8 record[48], u32 texture_base, u32 palette_base) {
    // A negative index means none and stays as it is. With a base of 3, texture 1 becomes 4.
    const s32 texture = static_cast<s32>(le32(record + 4)), palette = static_cast<s32>(le32(record + 8));
    if (texture >= 0) put32(record + 4, u32(texture) + texture_base);
    if (palette >= 0) put32(record + 8, u32(palette) + palette_base);
}

// Weighted mean in whole numbers, rounded down: 31 and 0 with weights 5 and 3 give 155 / 8 = 19.
int channel_mix(int a, int b, int wa, int wb) { return (a * wa + b * wb) / (wa + wb); }
u16 mix(u16 a, u16 b, int wa, int wb) {
    u16 out = 0;
    // The three 5-bit channels are mixed one by one, so no carry runs from one into the next.
    for (int c = 0; c < 3; ++c)
        out |= static_cast<u16>(channel_mix((a >> (5 * c)) & 31, (b >> (5 * c)) & 31, wa, wb) << (5 * c));
    return out;
}
// Sum of the squared channel differences, at most 3 * 31 * 31 = 2883.
int distance(u16 a, u16 b) {
    int d = 0;
    for (int c = 0; c < 3; ++c) {
        const int x = ((a >> (5 * c)) & 31) - ((b >> (5 * c)) & 31);
        d += x * x;
    }
    return d;
}

// Appends a parsed model's display lists, textures, colour tables and materials.
// Each of the part's bones gives its (moved) display lists and materials in `bone_lists` and `bone_materials`.
const char* append_part(ParsedModel& out, const ParsedModel& part, bool head, std::vector<std::vector<u8>>* bone_lists,
                        std::vector<std::vector<u8>>* bone_materials) {
    if (part.scale > 4) return "source stored larger than the wall file";
    // Brings the part to the wall's scale of 4: a part stored at 2 is shifted by 2. The check
    // above keeps the shift from going negative.
    const int shift = 4 - static_cast<int>(part.scale);
    // The bases must be taken before the first push. The body starts at 3, behind the wall's kept
    // entries, and the head behind the body.
    const u32 list_base = u32(out.lists.size()), texture_base = u32(out.textures.size()),
              palette_base = u32(out.palettes.size()), material_base = u32(out.materials.size());
    for (const ParsedList& dl : part.lists) {
        ParsedList moved = dl;
        for (u8& t : moved.transforms) {
            if (head) {
                // Slot 15 is where the body's face_1 (bone 14) lands, so all the head's vertices
                // follow that bone.
                t = 15;
            } else {
                if (t >= part.transform_map.size()) return "source not the derived shape";
                const u16 bone = part.transform_map[t];
                // Wall bone 1 is the wall's own, so body bones after the root move up by one:
                // spin, bone 7, becomes 8. The result is a bone number, which works as a transform
                // index because the finished model's map is the identity.
                t = static_cast<u8>(bone == 0 ? 0 : bone + 1);
            }
        }
        if (!model_rescale_commands(moved.commands.data(), moved.commands.size(), shift))
            return "geometry stream refused the rescale";
        out.lists.push_back(std::move(moved));
    }
    for (const ParsedTexture& t : part.textures) out.textures.push_back(t);
    for (const ParsedPalette& p : part.palettes) out.palettes.push_back(p);
    for (const ParsedMaterial& m : part.materials) {
        ParsedMaterial moved = m;
        move_material(moved.record, texture_base, palette_base);
        out.materials.push_back(std::move(moved));
    }
    for (std::size_t b = 0; b < part.bones.size(); ++b) {
        std::vector<u8> lists, materials;
        // Lists and materials run in step: entry k of one is drawn with entry k of the other, so
        // both are moved together.
        for (std::size_t k = 0; k < part.bones[b].lists.size(); ++k) {
            lists.push_back(static_cast<u8>(part.bones[b].lists[k] + list_base));
            materials.push_back(static_cast<u8>(part.bones[b].materials[k] + material_base));
        }
        bone_lists->push_back(std::move(lists));
        bone_materials->push_back(std::move(materials));
    }
    return nullptr;
}

}  // namespace

// Decodes the 4x4 blocks to plain colours, then builds a table of at most 256 entries and one
// index byte per texel. The model is changed only after the last check, so a false return leaves
// it as it was.
bool texture_4x4_to_8bit(ParsedModel& model, std::size_t texture, std::size_t palette) {
    if (texture >= model.textures.size() || palette >= model.palettes.size()) return false;
    ParsedTexture& t = model.textures[texture];
    const u32 params = le32(t.record + 16);
    if (texture_format(t.record) != kFormat4x4) return false;
    // Each 3-bit field is an exponent: 0 gives 8 texels and 7 gives 1024. The largest product
    // still fits in 32 bits.
    const u32 width = 8u << ((params >> 20) & 7), height = 8u << ((params >> 23) & 7);
    if (width * height > u32(kTexture4x4MaxTexels)) return false;
    // Each block of 16 texels has 4 bytes of codes and a 2-byte palette word. An 8x8 texture has 4
    // blocks, so 16 bytes of codes and 8 of words; the record's size field counts the codes alone.
    const u32 texel_bytes = width * height / 4;
    if (le32(t.record + 8) != texel_bytes || t.data.size() != texel_bytes + texel_bytes / 2) return false;
    const std::vector<u8>& colours = model.palettes[palette].data;
    const u32 colour_count = u32(colours.size() / 2);
    std::vector<u16> texels(std::size_t(width) * height);
    std::vector<bool> clear(texels.size(), false);
    bool any_clear = false;
    const u32 blocks_x = width / 4;
    for (u32 by = 0; by < height / 4; ++by)
        for (u32 bx = 0; bx < blocks_x; ++bx) {
            const u32 block = by * blocks_x + bx;
            const u32 codes = le32(t.data.data() + 4 * block);
            const u16 word = le16(t.data.data() + texel_bytes + 2 * block);
            // The low 14 bits count in pairs of colours and the top 2 select the mode: 0x8003
            // means colour 6 onward, mode 2.
            const u32 base = u32(word & 0x3FFF) * 2, mode = word >> 14;
            // Colours the block reads from the palette: four in mode 2, three in mode 0, and two
            // in modes 1 and 3, which mix the rest. All must exist before they are read.
            const int needed = mode == 2 ? 4 : mode == 0 ? 3 : 2;
            if (base + u32(needed) > colour_count) return false;
            u16 c[4];
            // Bit 15 is no part of the colour; dropping it keeps equal colours equal in the table
            // search.
            for (int k = 0; k < needed; ++k) c[k] = le16(colours.data() + 2 * (base + u32(k))) & 0x7FFF;
            bool transparent3 = false;
            switch (mode) {
            case 0: transparent3 = true; c[3] = 0; break;
            case 1: c[2] = mix(c[0], c[1], 1, 1); c[3] = 0; transparent3 = true; break;
            case 2: break;
            default: c[2] = mix(c[0], c[1], 5, 3); c[3] = mix(c[0], c[1], 3, 5); break;
            }
            for (u32 y = 0; y < 4; ++y)
                for (u32 x = 0; x < 4; ++x) {
                    // Codes are stored row by row from the lowest bits: the texel at x 1, y 2 is
                    // number 9 and uses bits 18 and 19.
                    const u32 code = (codes >> (2 * (y * 4 + x))) & 3;
                    const std::size_t at = std::size_t(by * 4 + y) * width + bx * 4 + x;
                    if (code == 3 && transparent3) {
                        clear[at] = true;
                        any_clear = true;
                    } else {
                        texels[at] = c[code];
                    }
                }
        }
    std::vector<u16> table;
    // Entry 0 is kept for transparent texels when there are some; bit 29, set further down, marks
    // it as clear.
    if (any_clear) table.push_back(0);
    std::vector<u8> indices(texels.size());
    for (std::size_t i = 0; i < texels.size(); ++i) {
        if (clear[i]) {
            indices[i] = 0;
            continue;
        }
        int found = -1;
        // The search skips the transparent entry, so an opaque black texel, also 0, gets an entry
        // of its own and stays visible.
        for (std::size_t k = any_clear ? 1 : 0; k < table.size(); ++k)
            if (table[k] == texels[i]) found = int(k);
        if (found < 0 && table.size() < 256) {
            table.push_back(texels[i]);
            found = int(table.size() - 1);
        }
        // Only reached with a full table: the first 256 entries stand and further colours take the
        // nearest one, again never the transparent entry.
        if (found < 0) {
            int best = 1 << 30;
            for (std::size_t k = any_clear ? 1 : 0; k < table.size(); ++k)
                if (distance(table[k], texels[i]) < best) {
                    best = distance(table[k], texels[i]);
                    found = int(k);
                }
        }
        indices[i] = static_cast<u8>(found);
    }
    while (table.size() % 8) table.push_back(0);
    t.data = std::move(indices);
    // At one byte per texel the size field now covers the whole data.
    put32(t.record + 8, u32(t.data.size()));
    // Only the format and the transparency bit are replaced; the texture's dimensions and other
    // flags in this word stay.
    u32 new_params = (params & ~(7u << 26) & ~(1u << 29)) | (kFormat8Bit << 26);
    if (any_clear) new_params |= 1u << 29;
    put32(t.record + 16, new_params);
    ParsedPalette& p = model.palettes[palette];
    // The table was padded to a multiple of eight: 13 entries become 16, or 32 bytes. No index
    // points at the padding.
    p.data.resize(table.size() * 2);
    for (std::size_t k = 0; k < table.size(); ++k) {
        p.data[2 * k] = u8(table[k]);
        p.data[2 * k + 1] = u8(table[k] >> 8);
    }
    put32(p.record + 8, u32(p.data.size()));
    return true;
}

const char* derived_model_compose(const ParsedModel& wall, const ParsedModel& body, const ParsedModel* head,
                                  std::vector<u8>& bytes) {
    // Cleared first, so a refusal before the write leaves no bytes of an earlier result.
    bytes.clear();
    const char* shape = "source not the derived shape";
    // Scale 4 is what append_part rescales to, and seventeen bones are the body's sixteen plus the
    // wall's own. More than two of each section are needed because entries 0 to 2 are copied
    // without another check.
    if (wall.scale != 4 || wall.bones.size() != 17 || wall.lists.size() <= 2 || wall.textures.size() <= 2 ||
        wall.palettes.size() <= 2 || wall.materials.size() <= 2)
        return shape;
    if (body.bones.size() != 16) return shape;
    for (int i = 0; i < 15; ++i)
        if (body.bones[std::size_t(i)].name != kBodyBones[i]) return shape;
    if (head && head->bones.size() != 1) return shape;
    const std::size_t head_lists = head ? head->lists.size() : 0;
    // The 3 stands for the wall's kept lists; the limits below count the kept entries the same
    // way.
    if (body.lists.size() + head_lists + 3 > std::size_t(kModelMaxLists)) return shape;
    const std::size_t head_tex = head ? head->textures.size() : 0, head_pal = head ? head->palettes.size() : 0,
                      head_mat = head ? head->materials.size() : 0;
    if (body.textures.size() + head_tex + 3 > 24 || body.palettes.size() + head_pal + 3 > 24 ||
        body.materials.size() + head_mat + 3 > 24)
        return shape;

    ParsedModel out;
    out.scale = wall.scale;
    for (int i = 0; i < 3; ++i) {
        ParsedList dl = wall.lists[std::size_t(i)];
        for (u8& t : dl.transforms) {
            if (t >= wall.transform_map.size()) return shape;
            // The wall's transform indices are resolved to bone numbers here, since the new model
            // does not take over the wall's map.
            t = static_cast<u8>(wall.transform_map[t]);
        }
        out.lists.push_back(std::move(dl));
        out.textures.push_back(wall.textures[std::size_t(i)]);
        out.palettes.push_back(wall.palettes[std::size_t(i)]);
        ParsedMaterial m = wall.materials[std::size_t(i)];
        const s32 texture = static_cast<s32>(le32(m.record + 4)), palette = static_cast<s32>(le32(m.record + 8));
        // Entries beyond the first three are dropped, so a kept material may not refer to them.
        // Negative values pass, as they refer to nothing.
        if (texture > 2 || palette > 2) return shape;
        out.materials.push_back(std::move(m));
    }
    // The wall's own bone keeps its display lists, which must be among those kept.
    const ParsedBone& wall_bone = wall.bones[1];
    for (std::size_t k = 0; k < wall_bone.lists.size(); ++k)
        if (wall_bone.lists[k] > 2 || wall_bone.materials[k] > 2) return shape;

    std::vector<std::vector<u8>> body_lists, body_materials, head_pairs_lists, head_pairs_materials;
    // The body goes first; the head's bases then include the body's entries.
    if (const char* why = append_part(out, body, false, &body_lists, &body_materials)) return why;
    if (head)
        if (const char* why = append_part(out, *head, true, &head_pairs_lists, &head_pairs_materials))
            return why;

    for (std::size_t b = 0; b < 17; ++b) {
        // Starting from the wall's bone keeps its name and the rest of its record. Bone 1 passes
        // through unchanged and so still draws the wall.
        ParsedBone bone = wall.bones[b];
        if (b == 0) {
            std::memcpy(bone.record + 0x10, body.bones[0].record + 0x10, 0x20);  // the body root's transform
            bone.lists = body_lists[0];
            bone.materials = body_materials[0];
        } else if (b >= 2) {
            // The inverse of the shift in append_part: wall bone 9 takes the lists of body bone 8,
            // arm_l1.
            bone.lists = body_lists[b - 1];
            bone.materials = body_materials[b - 1];
        }
        if (b == 16 && head) {
            // The head's only bone has no place of its own, so its pairs are added after those of
            // the last body bone.
            bone.lists.insert(bone.lists.end(), head_pairs_lists[0].begin(), head_pairs_lists[0].end());
            bone.materials.insert(bone.materials.end(), head_pairs_materials[0].begin(), head_pairs_materials[0].end());
        }
        if (bone.lists.size() > std::size_t(kModelMaxPairs)) return shape;
        out.bones.push_back(std::move(bone));
    }
    // Identity map: transform t is bone t, which the numbers stored in the lists above rely on.
    for (u16 t = 0; t < 17; ++t) out.transform_map.push_back(t);

    for (std::size_t i = 0; i < out.textures.size(); ++i) {
        if (texture_format(out.textures[i].record) != kFormat4x4) continue;
        // One past the last palette means none found yet. A palette named after the texture with
        // "_pl" is preferred.
        std::size_t palette = out.palettes.size();
        const std::string wanted = out.textures[i].name + "_pl";
        for (std::size_t p = 0; p < out.palettes.size(); ++p)
            if (out.palettes[p].name == wanted) palette = p;
        // Only when no name matches does the first material that uses this texture with a valid
        // palette decide.
        for (std::size_t m = 0; palette == out.palettes.size() && m < out.materials.size(); ++m) {
            const s32 texture = static_cast<s32>(le32(out.materials[m].record + 4));
            const s32 pal = static_cast<s32>(le32(out.materials[m].record + 8));
            if (texture == s32(i) && pal >= 0 && std::size_t(pal) < out.palettes.size()) palette = std::size_t(pal);
        }
        if (palette == out.palettes.size()) return "no palette pairing for a compressed texture";
        if (!texture_4x4_to_8bit(out, i, palette)) return "compressed texture refused the transcode";
    }
    if (!model_write(out, bytes)) return "out of host memory";
    return nullptr;
}
