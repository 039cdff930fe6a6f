/*
 * Parses the manifest and recipe texts strictly and checks that one belongs to the other. Both
 * readers cut the text into lines, prove the header, then split each row at its tabs and test the
 * fields before storing the row; the first broken rule ends the read with false and a message. The
 * manifest reader also carries running end positions from row to row, which is how it proves that
 * parts and symbols leave no gap and no overlap. Matching comes last, since it pairs the two row
 * lists by index. Digests are tested for form and compared as text; nothing is hashed here.
 */
#include "hosting/romdata/romdata_format.h"

#include <cstdio>
#include <cstring>
#include <set>

namespace {

// Lines of a table: every line ends with LF (a CR before it is dropped).
bool split_lines(std::string_view text, std::vector<std::string_view>& lines, std::string& error) {
    // The stored views point into `text`, so its storage must outlive `lines`. On success there is
    // at least one line, which is why the readers may look at lines[0] unchecked.
    lines.clear();
    if (text.empty()) {
        error = "the file is empty";
        return false;
    }
    // Besides catching a text cut off mid-line, this guarantees that the find below always meets a
    // line break, so `end` is never npos.
    if (text.back() != '\n') {
        error = "the last line does not end with a line break";
        return false;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return true;
}

// Yields one field more than there are tabs, and empty fields are kept: an empty line gives one
// empty field, so f[0] always exists. A stray trailing tab raises the field count and so makes the
// row fail its count test.
std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return fields;
}

// Unsigned decimal without sign, leading zeros or separators, that fits 64 bits.
bool read_number(std::string_view text, u64& value) {
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so anything longer cannot
    // fit.
    if (text.empty() || text.size() > 20) return false;
    if (text.size() > 1 && text[0] == '0') return false;
    u64 v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        u64 digit = u64(c - '0');
        // Tests for overflow before multiplying. With v = 1844674407370955161, a digit 5 gives the
        // limit 1844674407370955161 and passes, reaching the maximum; a digit 6 lowers the limit
        // to 1844674407370955160 and is refused.
        if (v > (~u64(0) - digit) / 10) return false;
        v = v * 10 + digit;
    }
    // Written only on success; a refused text leaves the caller's value as it was.
    value = v;
    return true;
}

std::string at_line(std::size_t index) { return "line " + std::to_string(index + 1) + ": "; }

// "<header> <digest> <size>" exactly.
bool read_header(std::string_view line, const char* header, std::string& digest, u64& size) {
    std::string_view head = header;
    // The space test after the prefix keeps a longer version such as "v10" from passing as "v1";
    // the length test before it keeps line[head.size()] in range.
    if (line.substr(0, head.size()) != head || line.size() <= head.size() || line[head.size()] != ' ') return false;
    line.remove_prefix(head.size() + 1);
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return false;
    std::string_view d = line.substr(0, space);
    if (!romdata_is_digest(d)) return false;
    // Everything after the second space must be the number, so a trailing blank or an extra word
    // fails the header.
    if (!read_number(line.substr(space + 1), size)) return false;
    digest = std::string(d);
    return true;
}

// Takes exactly three digits and, unlike read_number, wants the leading zeros: "007" gives 7, "7"
// is refused. The result is 0 to 999, and `module` is untouched on failure.
bool is_module_number(std::string_view text, int& module) {
    if (text.size() != 3) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    module = v;
    return true;
}

// Cuts silently at capacity - 1 and always terminates, so `capacity` must not be 0. The manifest
// reader checks names and digests first, so its texts fit whole.
void copy_text(char* out, std::size_t capacity, std::string_view text) {
    std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

std::string three_digits(int module) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", module);
    return buf;
}

// The order parts follow in the blob: by module number, a module's image part
// before its _syms part, romdata last.
int part_rank(const RomdataPartName& p) {
    // Above the highest module rank, 999 * 2 + 1 = 1999, so no module part can follow romdata.
    if (p.kind == RomdataPartKind::HostTables) return 1 << 30;
    // Two ranks per module: ov003 gets 6 and ov003_syms gets 7, while ov002 gets 4. Distinct valid
    // names never share a rank.
    return p.module * 2 + (p.kind == RomdataPartKind::ModuleSyms ? 1 : 0);
}

}  // namespace

// Upper-case hex is refused, so equal digests have one spelling and can be compared as plain
// strings.
bool romdata_is_digest(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool romdata_is_identifier(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    return true;
}

// Anything that fits no pattern comes back as Invalid with module -1. Module 2 exists only as
// plain "ov002"; "ov002_syms" is Invalid.
RomdataPartName romdata_part_name(std::string_view name) {
    RomdataPartName out;
    if (name == "romdata") {
        out.kind = RomdataPartKind::HostTables;
        return out;
    }
    if (name.substr(0, 2) != "ov") return out;
    int module = -1;
    if (name.size() == 5 && is_module_number(name.substr(2), module)) {
        out.kind = module == 2 ? RomdataPartKind::CommonModule : RomdataPartKind::OverlayImage;
        out.module = module;
    } else if (name.size() == 10 && name.substr(5) == "_syms" && is_module_number(name.substr(2, 3), module) &&
               module != 2) {
        out.kind = RomdataPartKind::ModuleSyms;
        out.module = module;
    }
    return out;
}

// ov007_syms gives fill_ov007 and ov007 gives load_image_ov007. ov002 can share the fill_ov prefix
// without a clash because no ov002_syms part is valid.
std::string romdata_part_handler(std::string_view name) {
    RomdataPartName p = romdata_part_name(name);
    switch (p.kind) {
    case RomdataPartKind::ModuleSyms:
    case RomdataPartKind::CommonModule: return "fill_ov" + three_digits(p.module);
    case RomdataPartKind::OverlayImage: return "load_image_ov" + three_digits(p.module);
    case RomdataPartKind::HostTables: return "fill_romdata";
    case RomdataPartKind::Invalid: break;
    }
    return {};
}

// `out` is reset first and filled row by row, so after a failure it may hold the rows read so far;
// use it only when the result is true.
bool romdata_read_manifest(std::string_view text, RomdataManifest& out, std::string& error) {
    out = RomdataManifest{};
    std::vector<std::string_view> lines;
    if (!split_lines(text, lines, error)) return false;
    if (!read_header(lines[0], kRomdataManifestHeader, out.digest, out.size)) {
        error = at_line(0) + "not a \"# romdata-manifest v1 <sha256> <size>\" header";
        return false;
    }
    std::set<std::string, std::less<>> part_names, sym_names;
    u64 part_end = 0;   // where the next part must start
    u64 sym_end = 0;    // where the next symbol of the current part must start
    int last_rank = -1;
    // Checks the part that was open until now, once its sym rows are known to be over: it must
    // have at least one, and they must reach its last byte. `line` is just the line to blame. Does
    // nothing before the first part.
    auto close_part = [&](std::size_t line) {
        if (out.parts.empty()) return true;
        const RomdataPart& p = out.parts.back();
        if (out.first_sym.back() == out.syms.size()) {
            error = at_line(line) + "part " + p.name + " has no sym rows";
            return false;
        }
        if (sym_end != p.offset + p.size) {
            error = at_line(line) + "the sym rows of part " + p.name + " end at " + std::to_string(sym_end) +
                    ", not at the part's end " + std::to_string(p.offset + p.size);
            return false;
        }
        return true;
    };
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string_view> f = split_tabs(lines[i]);
        if (f[0] == "part" && f.size() == 5) {
            // Must run before sym_end and the part list move on to the new part, as it still needs
            // the previous part's values.
            if (!close_part(i)) return false;
            RomdataPart p;
            RomdataPartName kind = romdata_part_name(f[1]);
            if (kind.kind == RomdataPartKind::Invalid) {
                error = at_line(i) + "part name \"" + std::string(f[1]) + "\" is not ovNNN_syms, ovNNN or romdata";
                return false;
            }
            if (!read_number(f[2], p.offset) || !read_number(f[3], p.size) || !romdata_is_digest(f[4])) {
                error = at_line(i) + "part row fields are not offset, size and sha256";
                return false;
            }
            // Tested ahead of the rank so that a repeated name gets its own message; its equal
            // rank would otherwise be reported as out of order.
            if (!part_names.insert(std::string(f[1])).second) {
                error = at_line(i) + "part " + std::string(f[1]) + " appears twice";
                return false;
            }
            if (part_rank(kind) <= last_rank) {
                error = at_line(i) + "part " + std::string(f[1]) + " is out of order";
                return false;
            }
            last_rank = part_rank(kind);
            if (out.parts.empty() && f[1] != "ov000_syms") {
                error = at_line(i) + "the first part must be ov000_syms";
                return false;
            }
            if (p.offset != part_end) {
                error = at_line(i) + "part " + std::string(f[1]) + " starts at " + std::to_string(p.offset) +
                        ", not where the previous part ends (" + std::to_string(part_end) + ")";
                return false;
            }
            // Rules out wrap-around in offset + size, which the sums for part_end, close_part and
            // the symbol bounds rely on.
            if (p.size == 0 || p.size > ~u64(0) - p.offset) {
                error = at_line(i) + "part " + std::string(f[1]) + " has an impossible size";
                return false;
            }
            copy_text(p.name, sizeof p.name, f[1]);
            copy_text(p.digest, sizeof p.digest, f[4]);
            part_end = p.offset + p.size;
            sym_end = p.offset;
            out.parts.push_back(p);
            // Stays parallel to `parts`: the index the part's first sym row is about to get. If
            // syms has not grown past it when the part is closed, the part was empty.
            out.first_sym.push_back(out.syms.size());
        } else if (f[0] == "sym" && f.size() == 6) {
            if (out.parts.empty()) {
                error = at_line(i) + "a sym row before the first part row";
                return false;
            }
            const RomdataPart& p = out.parts.back();
            RomdataSym s;
            if (f[1] != p.name) {
                error = at_line(i) + "sym row names part " + std::string(f[1]) + " inside part " + p.name;
                return false;
            }
            // The length is tested here because copy_text would shorten a long name without a
            // word.
            if (f[2].size() > kRomdataSymNameMax || !romdata_is_identifier(f[2])) {
                error = at_line(i) + "symbol name \"" + std::string(f[2]) + "\" is not a usable name";
                return false;
            }
            if (!read_number(f[3], s.offset) || !read_number(f[4], s.size) || !romdata_is_digest(f[5])) {
                error = at_line(i) + "sym row fields are not offset, size and sha256";
                return false;
            }
            // Names must be unique across the whole manifest, not just within their part.
            if (!sym_names.insert(std::string(f[2])).second) {
                error = at_line(i) + "symbol " + std::string(f[2]) + " appears twice";
                return false;
            }
            // The order of the tests matters: once offset equals sym_end, which never passes the
            // part's end, the subtraction cannot wrap. In a part at 100 with size 50, a symbol of
            // 30 bytes moves sym_end to 130; the next must start at 130 and may have at most 20
            // bytes.
            if (s.offset != sym_end || s.size == 0 || s.size > p.offset + p.size - s.offset) {
                error = at_line(i) + "symbol " + std::string(f[2]) +
                        " does not follow the previous symbol of its part inside the part";
                return false;
            }
            copy_text(s.part, sizeof s.part, f[1]);
            copy_text(s.name, sizeof s.name, f[2]);
            copy_text(s.digest, sizeof s.digest, f[5]);
            sym_end = s.offset + s.size;
            RomdataPartName kind = romdata_part_name(p.name);
            // An image part such as ov007 holds just port_ov007_image. Since that symbol fills the
            // part, a second sym row would already fail the bounds test above. The digests must
            // agree because both cover the same bytes.
            if (kind.kind == RomdataPartKind::OverlayImage) {
                std::string image = "port_ov" + three_digits(kind.module) + "_image";
                if (s.name != image || s.offset != p.offset || s.size != p.size ||
                    std::strcmp(s.digest, p.digest) != 0) {
                    error = at_line(i) + "image part " + p.name + " must hold the one symbol " + image +
                            " covering the whole part";
                    return false;
                }
            }
            out.syms.push_back(s);
        } else {
            error = at_line(i) + "not a part row (5 fields) or a sym row (6 fields)";
            return false;
        }
    }
    // The last part has no part row after it to close it, so it is closed here.
    if (!close_part(lines.size() - 1)) return false;
    if (out.parts.empty() || std::strcmp(out.parts.back().name, "romdata") != 0) {
        error = "the last part must be romdata";
        return false;
    }
    // Parts follow each other from 0, so this one comparison ties their total size to the
    // header's.
    if (part_end != out.size) {
        error = "the parts end at " + std::to_string(part_end) + " but the header says " + std::to_string(out.size);
        return false;
    }
    return true;
}

// Checks each row on its own; order, overlap and row count are left to romdata_recipe_matches. A
// header without rows is accepted here.
bool romdata_read_recipe(std::string_view text, RomdataRecipe& out, std::string& error) {
    out = RomdataRecipe{};
    std::vector<std::string_view> lines;
    if (!split_lines(text, lines, error)) return false;
    if (!read_header(lines[0], kRomdataRecipeHeader, out.digest, out.size)) {
        error = at_line(0) + "not a \"# romdata-recipe v1 <sha256> <size>\" header";
        return false;
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string_view> f = split_tabs(lines[i]);
        RomdataRecipeRow r;
        int module = -1;
        // The field count comes first so that f[2] is read only when it exists; the condition
        // below guards its fields the same way.
        bool source_ok = f.size() == 5 && (f[2] == "arm9" || (f[2].size() == 5 && f[2].substr(0, 2) == "ov" &&
                                                              is_module_number(f[2].substr(2), module)));
        if (f.size() != 5 || !read_number(f[0], r.offset) || !read_number(f[1], r.size) || !source_ok ||
            !read_number(f[3], r.source_offset) || !romdata_is_digest(f[4])) {
            error = at_line(i) + "not a recipe row (offset, size, source, source offset, sha256)";
            return false;
        }
        r.source = std::string(f[2]);
        r.digest = std::string(f[4]);
        out.rows.push_back(std::move(r));
    }
    return true;
}

bool romdata_recipe_matches(const RomdataManifest& manifest, const RomdataRecipe& recipe, std::string& error) {
    if (recipe.digest != manifest.digest || recipe.size != manifest.size) {
        error = "the recipe's header names another blob than the manifest's";
        return false;
    }
    if (recipe.rows.size() != manifest.syms.size()) {
        error = "the recipe has " + std::to_string(recipe.rows.size()) + " rows, the manifest " +
                std::to_string(manifest.syms.size()) + " sym rows";
        return false;
    }
    // Rows are paired by position, so the recipe must keep the manifest's sym order. The source
    // offset has no counterpart in the manifest and is not compared.
    for (std::size_t i = 0; i < recipe.rows.size(); ++i) {
        const RomdataRecipeRow& r = recipe.rows[i];
        const RomdataSym& s = manifest.syms[i];
        std::string where = "recipe line " + std::to_string(i + 2) + " (" + s.name + "): ";
        if (r.offset != s.offset || r.size != s.size || r.digest != s.digest) {
            error = where + "offset, size or sha256 differ from the manifest's sym row";
            return false;
        }
        RomdataPartName p = romdata_part_name(s.part);
        // Both ov007_syms and ov007 expect the source "ov007"; symbols of romdata expect "arm9".
        std::string source = p.kind == RomdataPartKind::HostTables ? "arm9" : "ov" + three_digits(p.module);
        if (r.source != source) {
            error = where + "source " + r.source + ", expected " + source;
            return false;
        }
    }
    return true;
}
