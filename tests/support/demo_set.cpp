/*
 * Gathers a demo cartridge's tables, files and handles, and turns the names they refer to one
 * another by into addresses, file ids and handles. The adding methods fill shared lists: objects
 * with places of their own in the main program or a module, and patches laid over existing data.
 * References stay names until finish() numbers the files, hands out the handles, builds overlay 0
 * and writes the values in, in that order. A clash or unknown name found on the way stops the
 * program through refuse(). demo_set() builds the set once and shares it read-only.
 */
#include "tests/support/demo_set.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data_keys.h"
#include "hosting/modules/level_overlay.h"
#include "tests/support/cart_formats.h"
#include "tests/support/dump_builder.h"

namespace {

// Rounds up to a multiple of 4: 5 becomes 8, while 8 stays 8.
u64 aligned(u64 at) { return (at + 3) & ~u64(3); }

// `form` must take exactly one unsigned value; a result over 31 characters would be cut short.
std::string named(const char* form, u32 address) {
    char name[32];
    std::snprintf(name, sizeof name, form, static_cast<unsigned>(address));
    return name;
}
// Takes an offset into the main program; the name carries the console address, so offset 0x1000
// gives data_02001000.
std::string main_name(u64 at) { return named("data_%08x", static_cast<u32>(0x02000000u + at)); }

[[noreturn]] void refuse(const std::string& what) {
    std::fprintf(stderr, "FATAL: demo tables: %s\n", what.c_str());
    std::abort();
}

// Reads up to three digits after "ov", so "ov002" gives 2. "arm9" is refused, which is why callers
// test for the main program first.
u32 overlay_number(const std::string& source) {
    unsigned n = 0;
    if (std::sscanf(source.c_str(), "ov%3u", &n) != 1) refuse("not an overlay: " + source);
    return n;
}

std::string overlay_source(u32 overlay) { return named("ov%03u", overlay); }

// Level data needs the overlay's shape for its bounds, so a number without one stops the program.
const LevelOverlayShape& shape_of(u32 overlay) {
    const LevelOverlayShape* s = level_overlay_shape(static_cast<int>(overlay));
    if (!s) refuse("ov" + std::to_string(overlay) + " is not a level overlay");
    return *s;
}

// The places of the main program the game's data names a key's table by
// (the registry's data_hhhhhhhh symbols, as many bytes as the key's least):
// main() leaves them to the demo files that put those tables there, whatever
// their order.
struct Range {
    u64 begin, end;
};
// Takes a symbol of exactly "data_" and eight hex digits: the %c catches a tail, the length check
// a shorter number. The ranges are half-open offsets from 0x02000000, so data_02001000 with a
// least size of 8 gives 0x1000 to 0x1008.
std::vector<Range> named_ranges() {
    std::vector<Range> ranges;
    for (const DataKeyDef& k : kDataKeys) {
        unsigned address = 0;
        char tail = 0;
        if (!k.symbol || std::sscanf(k.symbol, "data_%8x%c", &address, &tail) != 1 || address < 0x02000000u ||
            std::strlen(k.symbol) != 13)
            continue;
        ranges.push_back({address - 0x02000000u, address - 0x02000000u + k.least});
    }
    return ranges;
}

// Writes the low `width` bytes, lowest first: 0x0201 at width 2 becomes 01 02. The caller makes
// sure that the bytes are there.
void write_word(std::vector<u8>& bytes, std::size_t at, int width, u32 value) {
    for (int i = 0; i < width; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<u8>(value >> (8 * i));
}

}  // namespace

// Puts the bytes at the first free aligned place from main_next_ on. Gaps stepped over are not
// returned to, since main_next_ moves past the new object.
std::string DemoSet::main(const DemoBytes& bytes) {
    static const std::vector<Range> named_places = named_ranges();
    u64 at = aligned(main_next_);
    // Past every object placed at its own address, and every place the game's
    // data names a table by, that the bytes would meet.
    for (bool moved = true; moved;) {
        // Each move can land on an object or range already passed in this round, so the search
        // repeats until a whole round moves nothing. Eight bytes at 0x0C meet an object at 0x10 to
        // 0x1A and move to 0x1C.
        moved = false;
        for (const DemoObject& o : objects_)
            if (o.source == "arm9" && at < o.source_offset + o.bytes.size() && o.source_offset < at + bytes.size()) {
                at = aligned(o.source_offset + o.bytes.size());
                moved = true;
            }
        for (const Range& r : named_places)
            if (at < r.end && r.begin < at + bytes.size()) {
                at = aligned(r.end);
                moved = true;
            }
    }
    const std::string name = main_name(at);
    objects_.push_back({"romdata", name, "arm9", at, bytes.bytes, bytes.refs});
    main_next_ = at + bytes.size();
    return name;
}

// Refuses an overlap with an earlier object but does not look at the named ranges, as this is the
// way to fill them. main_next_ stays put; a later main() steps round the object instead.
std::string DemoSet::main_at(u32 address, const DemoBytes& bytes) {
    const u64 at = address - 0x02000000u;
    for (const DemoObject& o : objects_)
        if (o.source == "arm9" && at < o.source_offset + o.bytes.size() && o.source_offset < at + bytes.size())
            refuse("object " + main_name(at) + " meets " + o.name);
    const std::string name = main_name(at);
    objects_.push_back({"romdata", name, "arm9", at, bytes.bytes, bytes.refs});
    return name;
}

// Names must be unique over the objects of every module, because references look their target up
// by name alone.
std::string DemoSet::common(const std::string& name, const DemoBytes& bytes) {
    for (const DemoObject& o : objects_)
        if (o.name == name) refuse("two objects named " + name);
    const u64 at = aligned(common_next_);
    objects_.push_back({"ov002", name, "ov002", at, bytes.bytes, bytes.refs});
    common_next_ = at + bytes.size();
    return name;
}

// Works out the same aligned offset the other overload will use, so the address in the name is
// where the bytes land.
std::string DemoSet::common(const DemoBytes& bytes) {
    return common(named("data_ov002_%08x", kCommonLoad + static_cast<u32>(aligned(common_next_))), bytes);
}

// The caller chooses the address, and the row must meet no earlier one. References are refused
// here because finish() has no relink row to give for them.
std::string DemoSet::versus_row(u32 address, const DemoBytes& bytes) {
    if (!bytes.refs.empty()) refuse("a row of ov075 holds references, which no relink reaches");
    if (address < kVersusLoad) refuse("a row of ov075 at " + named("0x%08x", address) + " lies below the overlay");
    const u64 at = address - kVersusLoad;
    for (const DemoObject& o : objects_)
        if (o.source == "ov075" && at < o.source_offset + o.bytes.size() && o.source_offset < at + bytes.size())
            refuse("a row of ov075 at " + named("0x%08x", address) + " meets " + o.name);
    const std::string name = named("data_ov075_%08x", address);
    objects_.push_back({"ov075_syms", name, "ov075", at, bytes.bytes, {}});
    return name;
}

// Finds room for `size` bytes in an overlay and moves that overlay's cursor past them. Patches of
// the same overlay are stepped over, those from patch() included; the image's end is checked
// later, in level_at().
u64 DemoSet::level_next(u32 overlay, std::size_t size) {
    // emplace leaves an existing cursor alone, so kLevelFirst counts just for the overlay's first
    // data.
    auto it = level_next_.emplace(overlay, kLevelFirst).first;
    const std::string source = overlay_source(overlay);
    u64 at = aligned(it->second);
    for (bool moved = true; moved;) {
        moved = false;
        for (const DemoPatch& p : patches_)
            if (p.source == source && at < p.source_offset + p.bytes.size() && p.source_offset < at + size) {
                at = aligned(p.source_offset + p.bytes.size());
                moved = true;
            }
    }
    it->second = at + size;
    return at;
}

std::string DemoSet::level(u32 overlay, const DemoBytes& bytes) {
    return level_at(overlay, kLevelLoad + static_cast<u32>(level_next(overlay, bytes.size())), bytes);
}

// Level data is kept as a named patch of the overlay's image, so it must fit inside that image and
// meet no patch given before it. The name joins overlay and address, which lets pointers find it.
std::string DemoSet::level_at(u32 overlay, u32 address, const DemoBytes& bytes) {
    const LevelOverlayShape& shape = shape_of(overlay);
    const std::string source = overlay_source(overlay);
    const u64 at = address - kLevelLoad;
    // An address below the load address is caught by the first test, before the offset, which
    // would have wrapped round, is used.
    if (address < kLevelLoad || at + bytes.size() > shape.image_bytes)
        refuse("level data at " + named("0x%08x", address) + " lies outside " + source + "'s image");
    for (const DemoPatch& p : patches_)
        if (p.source == source && at < p.source_offset + p.bytes.size() && p.source_offset < at + bytes.size())
            refuse("level data at " + named("0x%08x", address) + " meets " + p.name);
    const std::string name = source + named("@%08x", address);
    patches_.push_back({source, at, bytes.bytes, bytes.refs, name});
    return name;
}

void DemoSet::bind(const std::string& key, const std::string& symbol, u64 offset) {
    for (const auto& b : bindings_)
        if (b.key == key) refuse("two bindings of " + key);
    bindings_.push_back({key, symbol, offset});
}

// The patch gets no name, so no pointer can aim at it, and its place is not compared with earlier
// patches here.
void DemoSet::patch(const std::string& source, u64 source_offset, const DemoBytes& bytes) {
    patches_.push_back({source, source_offset, bytes.bytes, bytes.refs, {}});
}

// A negative handle asks for no fixed one; the file may still get a handle in finish() if a
// reference wants it. The range of a fixed handle is checked there too.
void DemoSet::file(const std::string& path, const std::vector<u8>& bytes, int handle) {
    for (const DemoFile& f : files_)
        if (f.path == path) refuse("two files at " + path);
    files_.push_back({path, bytes});
    if (handle >= 0) fixed_handles_[path] = handle;
}

// Each member starts as 16 zero bytes, which stay if nobody writes it. The file is entered empty
// now, to hold its place in the order, and gets its contents in finish().
void DemoSet::archive(const std::string& path, u32 members, int handle) {
    if (archives_.count(path)) refuse("two archives at " + path);
    archives_[path].assign(members, std::vector<u8>(16, 0));
    file(path, {}, handle);
}

void DemoSet::archive_member(const std::string& path, u32 member, const std::vector<u8>& bytes) {
    auto it = archives_.find(path);
    if (it == archives_.end() || member >= it->second.size())
        refuse("archive " + path + " has no member " + std::to_string(member));
    // Writes are recorded apart from the contents, so a second write is caught even when the first
    // one gave the placeholder's own bytes.
    if (!archive_members_written_.insert({path, member}).second)
        refuse("two writes of member " + std::to_string(member) + " of archive " + path);
    it->second[member] = bytes;
}

// The file is set aside until finish(), because where it must go depends on how many files the
// whole set has.
void DemoSet::file_at_id(u32 id, const std::string& name, const std::vector<u8>& bytes) {
    if (finished_) refuse("a file at id " + std::to_string(id) + " after the set was finished");
    if (id_files_.count(id)) refuse("two files at id " + std::to_string(id));
    id_files_[id] = {name, bytes};
}

// A file at an id the demo's own files already reach takes the place of the
// file holding that id, in that file's folder (a folder's files are numbered
// in turn, so it takes the id and the files after it move on by one). The
// others go in a folder deeper than any other, so that it comes last in the
// cartridge's numbering (folder by folder, a level at a time); its files run
// from the first id after everyone else's, fillers up to each file asked for.
void DemoSet::place_id_files() {
    if (id_files_.empty()) return;
    // Handles the lowest id first and counts again after each insertion, since that adds an id.
    // With ten files and the fifth and eleventh ids asked for, the first insertion makes eleven
    // files, so the eleventh id is then held too and is inserted the same way.
    while (!id_files_.empty() && kOverlayFiles + files_.size() > id_files_.begin()->first) {
        const u32 id = id_files_.begin()->first;
        std::vector<std::string> paths;
        for (const DemoFile& f : files_) paths.push_back(f.path);
        // Numbered afresh in each round, because the last insertion moved the ids behind it.
        const std::vector<u32> ids = dump_file_ids(paths, kOverlayFiles);
        std::size_t at = 0;
        while (at < ids.size() && ids[at] != id) ++at;
        if (at == ids.size()) refuse("file id " + std::to_string(id) + " is held by no file of the demo's");
        const std::size_t slash = paths[at].rfind('/');
        const std::string path =
            (slash == std::string::npos ? std::string() : paths[at].substr(0, slash + 1)) + id_files_.begin()->second.path;
        for (const std::string& p : paths)
            if (p == path) refuse("two files at " + path);
        // Standing just before the old holder in the list, and in the same folder, the new file
        // gets its id.
        files_.insert(files_.begin() + static_cast<std::ptrdiff_t>(at), {path, id_files_.begin()->second.bytes});
        id_files_.erase(id_files_.begin());
    }
    if (id_files_.empty()) return;
    std::size_t depth = 0;
    for (const DemoFile& f : files_)
        depth = std::max<std::size_t>(depth, static_cast<std::size_t>(std::count(f.path.begin(), f.path.end(), '/')));
    // With a deepest path of a/b/c.bin, which has two slashes, the folder is demo_ids/ids/ids and
    // its files have three.
    std::string folder = "demo_ids";
    for (std::size_t d = 0; d < depth; ++d) folder += "/ids";
    const u32 first = kOverlayFiles + static_cast<u32>(files_.size());
    // `first` is no higher than the lowest id left, as the loop above ended on that, so counting
    // up meets each file still waiting.
    for (u32 id = first; id <= id_files_.rbegin()->first; ++id) {
        auto it = id_files_.find(id);
        if (it == id_files_.end())
            files_.push_back({folder + "/" + named("unused%u.bin", id), std::vector<u8>(4, 0)});
        else
            files_.push_back({folder + "/" + it->second.path, it->second.bytes});
    }
}

// The ids are filled in by finish(), so a lookup before that stops the program.
u32 DemoSet::file_id_of(const std::string& path) const {
    auto it = file_ids_.find(path);
    if (it == file_ids_.end()) refuse("no file " + path + " on the cartridge");
    return it->second;
}

// Knows fixed handles and those given out for handle references; a file with neither has none,
// even though it is on the cartridge.
u32 DemoSet::handle_of(const std::string& path) const {
    auto it = handles_.find(path);
    if (it == handles_.end()) refuse("no handle names " + path);
    return it->second;
}

// The console address of a demo object, and the module whose data holds it.
u32 DemoSet::address_of(const std::string& object, std::string* module) const {
    for (const DemoObject& o : objects_)
        if (o.name == object) {
            *module = o.source == "arm9" ? "arm9" : o.source;
            return o.source == "arm9" ? 0x02000000u + static_cast<u32>(o.source_offset)
                                      : kCommonLoad + static_cast<u32>(o.source_offset);
        }
    // Unnamed patches are passed over, so a pointer can reach level data but not bytes given
    // through patch().
    for (const DemoPatch& p : patches_)
        if (!p.name.empty() && p.name == object) {
            *module = p.source;
            return kLevelLoad + static_cast<u32>(p.source_offset);
        }
    refuse("a pointer names " + object + ", which the demo lacks");
}

// Runs once, after all the data is given. The order matters: ids need the full file list, handles
// are checked against the ids, overlay 0 needs the handles, and the references need both numbers.
void DemoSet::finish() {
    if (finished_) refuse("finished twice");
    finished_ = true;

    // The archives, now that every member is given.
    for (DemoFile& f : files_) {
        auto it = archives_.find(f.path);
        if (it == archives_.end()) continue;
        std::vector<std::string> names;
        for (std::size_t m = 0; m < it->second.size(); ++m) names.push_back(named("%u.bin", static_cast<u32>(m)));
        f.bytes = build_narc(it->second, names);
    }

    // Every file the references name, and the file no handle of the demo's
    // names; their ids as the cartridge numbers them.
    file(kNoFile, std::vector<u8>(4, 0));
    // Comes after the no-file entry is added, so that file is counted when the places of the fixed
    // ids are worked out.
    place_id_files();
    std::vector<std::string> paths;
    for (const DemoFile& f : files_) paths.push_back(f.path);
    const std::vector<u32> ids = dump_file_ids(paths, kOverlayFiles);
    for (std::size_t i = 0; i < paths.size(); ++i) file_ids_[paths[i]] = ids[i];

    // The handles: the fixed ones, then one for each file a handle reference
    // names, in the order the references come.
    std::vector<std::string> by_handle(kHandles);
    // Fixed handles go in first, so the ones given out below step round them. Two paths on one
    // handle, or a handle past the table, stop the program.
    for (const auto& [path, h] : fixed_handles_) {
        if (h < 0 || static_cast<u32>(h) >= kHandles || !by_handle[static_cast<u32>(h)].empty())
            refuse("handle " + std::to_string(h) + " of " + path + " is taken or past the table");
        by_handle[static_cast<u32>(h)] = path;
        handles_[path] = static_cast<u32>(h);
    }
    // Counting starts at 1, so handle 0 names a file just when one was fixed there.
    u32 next_handle = 1;
    auto take_handle = [&](const std::string& path) {
        if (handles_.count(path)) return;
        // Called for its check alone: a reference to a path that is not on the cartridge stops
        // here.
        file_id_of(path);
        while (next_handle < kHandles && !by_handle[next_handle].empty()) ++next_handle;
        if (next_handle >= kHandles) refuse("no handle left for " + path);
        by_handle[next_handle] = path;
        handles_[path] = next_handle;
    };
    for (const DemoObject& o : objects_)
        for (const DemoRef& r : o.refs)
            if (r.kind == DemoRef::Kind::Handle) take_handle(r.target);
    for (const DemoPatch& p : patches_)
        for (const DemoRef& r : p.refs)
            if (r.kind == DemoRef::Kind::Handle) take_handle(r.target);

    // Overlay 0: the path-name block (each path once) and the path-pointer
    // table, every word of it a pointer into the block.
    overlay0_.assign(kPathTable + 4 * kHandles - kOverlay0Load, 0);
    std::map<std::string, u32> path_at;
    u32 block_end = kPathBlock;
    // Each handle gets a table word, and those without a file share the one kNoFile string.
    for (u32 h = 0; h < kHandles; ++h) {
        const std::string& path = by_handle[h].empty() ? std::string(kNoFile) : by_handle[h];
        auto [it, fresh] = path_at.emplace(path, block_end);
        if (fresh) {
            std::copy(path.begin(), path.end(), overlay0_.begin() + (block_end - kOverlay0Load));
            // The extra byte is the ending zero, already there from the zero fill; the next path
            // starts on a word boundary. A path of 7 characters takes 8 bytes, one of 8 takes 12.
            block_end += static_cast<u32>(aligned(path.size() + 1));
            if (block_end > kPathTable) refuse("the path-name block runs into the path table");
        }
        write_word(overlay0_, kPathTable + 4 * h - kOverlay0Load, 4, it->second);
        pointer_rows_.push_back({0, kPathTable + 4 * h, it->second, 0});
    }
    block_bytes_ = block_end - kPathBlock;

    // Every reference filled in; a pointer word gives its relink row.
    auto resolve = [&](std::vector<u8>& bytes, const std::vector<DemoRef>& refs, const std::string& holder_module,
                       u32 holder_address, const std::string& holder) {
        for (const DemoRef& r : refs) {
            u32 value = 0;
            if (r.kind == DemoRef::Kind::FileId) value = file_id_of(r.target);
            if (r.kind == DemoRef::Kind::Handle) value = handle_of(r.target);
            if (r.kind == DemoRef::Kind::Pointer) {
                std::string target_module;
                value = address_of(r.target, &target_module) + r.addend;
                const u32 word = holder_address + static_cast<u32>(r.at);
                // Checked on both sides: neither a pointer held in the main program nor one aimed
                // at it can be relinked.
                if (holder_module == "arm9" || target_module == "arm9")
                    refuse(holder + " +" + std::to_string(r.at) + " points at " + r.target +
                           ": the main program's objects are host globals no relink reaches");
                if (word % 4) refuse(holder + " +" + std::to_string(r.at) + ": a pointer word off its word boundary");
                const u32 holder_n = overlay_number(holder_module), target_n = overlay_number(target_module);
                const bool holder_level = level_overlay_shape(static_cast<int>(holder_n)) != nullptr;
                // A level overlay pointing into itself gets a fixup row of two offsets from its
                // load address. Other allowed pointers get a row with the full addresses and the
                // target's overlay number.
                if (holder_level && holder_n == target_n)
                    fixup_rows_.push_back({holder_n, word - kLevelLoad, value - kLevelLoad});
                else if (!holder_level && level_overlay_shape(static_cast<int>(target_n)))
                    refuse(holder + " points into a level overlay's image, which no relink reaches");
                else
                    pointer_rows_.push_back({holder_n, word, value, target_n});
            }
            // The word itself gets the console address as well, whichever kind of row was added.
            write_word(bytes, r.at, r.width, value);
        }
    };
    for (DemoObject& o : objects_) {
        const std::string module = o.source == "arm9" ? "arm9" : o.source;
        const u32 address = o.source == "arm9" ? 0x02000000u + static_cast<u32>(o.source_offset)
                                               : kCommonLoad + static_cast<u32>(o.source_offset);
        resolve(o.bytes, o.refs, module, address, o.name);
    }
    for (DemoPatch& p : patches_) {
        // "arm9" is tested first, since overlay_number() would stop the program on it.
        const bool level = p.source != "arm9" && level_overlay_shape(static_cast<int>(overlay_number(p.source)));
        // Bytes without references may patch other overlays too, because the address worked out
        // below matters just for references.
        if (!p.refs.empty() && p.source != "arm9" && p.source != "ov002" && !level)
            refuse("a patch of " + p.source + " holds references, which only the common module's and the level "
                   "overlays' data can");
        const u32 address = p.source == "arm9"   ? 0x02000000u + static_cast<u32>(p.source_offset)
                            : level               ? kLevelLoad + static_cast<u32>(p.source_offset)
                                                  : kCommonLoad + static_cast<u32>(p.source_offset);
        resolve(p.bytes, p.refs, p.source, address, p.name.empty() ? p.source + " patch" : p.name);
    }
    // Sorted by module and then by word, so the rows do not follow the order in which the demo's
    // data was added.
    std::sort(pointer_rows_.begin(), pointer_rows_.end(), [](const DemoPointerRow& a, const DemoPointerRow& b) {
        return a.module != b.module ? a.module < b.module : a.word < b.word;
    });
    // The same for the fixups: by overlay, then by the field's offset in its image.
    std::sort(fixup_rows_.begin(), fixup_rows_.end(), [](const DemoFixupRow& a, const DemoFixupRow& b) {
        return a.overlay != b.overlay ? a.overlay < b.overlay : a.field < b.field;
    });
}

// The set is built on the first call and kept for the rest of the run; later calls return the same
// finished object. A refusal while building ends the program, so no half-built set is handed out.
const DemoSet& demo_set() {
    static const DemoSet set = [] {
        DemoSet s;
        demo_tables_all(s);
        s.finish();
        return s;
    }();
    return set;
}
