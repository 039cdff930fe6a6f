// The demo cartridge's tables: what the synthetic set carries beyond its
// base layout so that the program, built on it, reads real tables under the
// keys of hosting/romdata/data_keys.tsv, and the files of the cartridge's
// file system that those tables name. The bytes are made up for the tests
// and the demo; they are of the shape the game's readers take.
//
// Each file tests/support/demo/NAME.cpp defines
//     void demo_tables_NAME(DemoSet& set)
// and adds its objects, files and bindings there; the build calls every such
// file's function, in the order of the file names (cmake/DemoTables.cmake),
// so a table joins the demo by a file of its own and nothing else.
//
// Words that only the whole set can give (an object's console address, a
// file's id, the handle that names a file) are written as references and
// filled in once every file has run; a pointer word also gives the row of
// pointers.tsv or fixups.tsv that lets the program relink it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "hosting/types.h"

// A word filled in when the set is complete.
struct DemoRef {
    enum class Kind { Pointer, FileId, Handle };
    Kind kind = Kind::Pointer;
    std::size_t at = 0;   // its first byte
    int width = 4;        // 2 or 4 bytes
    std::string target;   // Pointer: a demo object's name; FileId, Handle: a file's path
    u32 addend = 0;       // Pointer: bytes past the object's first
};

// Little-endian bytes, written field by field, with the references among them.
struct DemoBytes {
    std::vector<u8> bytes;
    std::vector<DemoRef> refs;
    DemoBytes() = default;
    DemoBytes(const std::vector<u8>& plain) : bytes(plain) {}
    DemoBytes& u8v(u32 v) {
        bytes.push_back(static_cast<u8>(v));
        return *this;
    }
    DemoBytes& u16v(u32 v) { return u8v(v).u8v(v >> 8); }
    DemoBytes& u32v(u32 v) { return u16v(v).u16v(v >> 16); }
    DemoBytes& zeros(std::size_t n) {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    DemoBytes& text(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return u8v(0);
    }
    // The console address of byte `addend` of the demo object `object` (a
    // pointer word of the cartridge's data).
    DemoBytes& ptr(const std::string& object, u32 addend = 0) { return ref(DemoRef::Kind::Pointer, 4, object, addend); }
    // The file id of the cartridge file at `path`, or the handle (index of the
    // overlay-0 path table) that names it.
    DemoBytes& file_id(const std::string& path, int width = 2) { return ref(DemoRef::Kind::FileId, width, path, 0); }
    DemoBytes& handle(const std::string& path, int width = 2) { return ref(DemoRef::Kind::Handle, width, path, 0); }
    // Another run of bytes, with its references.
    DemoBytes& append(const DemoBytes& more) {
        for (DemoRef r : more.refs) {
            r.at += bytes.size();
            refs.push_back(r);
        }
        bytes.insert(bytes.end(), more.bytes.begin(), more.bytes.end());
        return *this;
    }
    std::size_t size() const { return bytes.size(); }
    operator std::vector<u8>() const { return bytes; }

private:
    DemoBytes& ref(DemoRef::Kind kind, int width, const std::string& target, u32 addend) {
        refs.push_back({kind, bytes.size(), width, target, addend});
        return zeros(static_cast<std::size_t>(width));
    }
};

// One object the demo adds: its part, its name, the source image and offset
// its bytes come from (the set's made-up cartridge holds them there).
struct DemoObject {
    std::string part;  // "romdata", "ov002" or "ov075_syms"
    std::string name;
    std::string source;  // "arm9", "ov002" or "ov075"
    u64 source_offset = 0;
    std::vector<u8> bytes;
    std::vector<DemoRef> refs;
};

// Bytes the demo puts into a source image at an offset: into an object of the
// base layout (a profile record the base set leaves zero, say) or, named, into
// a level overlay's image, where the level's data lies.
struct DemoPatch {
    std::string source;
    u64 source_offset = 0;
    std::vector<u8> bytes;
    std::vector<DemoRef> refs;
    std::string name;  // empty for a patch no pointer names
};

struct DemoBinding {
    std::string key;
    std::string symbol;
    u64 offset = 0;
};

// A file of the cartridge's file system.
struct DemoFile {
    std::string path;  // with "/" between folders, no leading "/"
    std::vector<u8> bytes;
};

// A pointer word of a code module's data (a row of pointers.tsv) and a word of
// a level overlay's image that points into the overlay (a row of fixups.tsv).
struct DemoPointerRow {
    u32 module;
    u32 word;
    u32 value;
    u32 target_module;
};
struct DemoFixupRow {
    u32 overlay;
    u32 field;
    u32 target;
};

class DemoSet {
public:
    // An object of the main program (part romdata) at the next free console
    // address of the made-up program, past the places the key registry names
    // a table by (a data_hhhhhhhh symbol, its least bytes), which main_at
    // fills; its name (data_hhhhhhhh) is returned. The main program's objects
    // are host globals that no relink reaches: they hold no pointer words.
    std::string main(const DemoBytes& bytes);
    // An object of the main program at its own console address (the game's
    // data names it data_hhhhhhhh by that address); its name is returned. The
    // objects main() places go past it; two such objects that meet stop the
    // demo's making.
    std::string main_at(u32 address, const DemoBytes& bytes);
    // A row of the common module (part ov002) under its own name, at the next
    // free place of the made-up overlay. Its pointer words are relinked.
    std::string common(const std::string& name, const DemoBytes& bytes);
    // A row of the common module named by its console address
    // (data_ov002_hhhhhhhh); its name is returned.
    std::string common(const DemoBytes& bytes);
    // A row of the versus overlay's data (part ov075_syms, the overlay's
    // own source image) named by its console address (data_ov075_hhhhhhhh),
    // for a table the game names by it. It holds no pointer words.
    std::string versus_row(u32 address, const DemoBytes& bytes);
    // A main-program object bound under `key`; its name is returned.
    std::string table(const std::string& key, const DemoBytes& bytes) {
        std::string name = main(bytes);
        bind(key, name);
        return name;
    }
    // A common-module row bound under `key`: for a table with pointer words.
    std::string common_table(const std::string& key, const DemoBytes& bytes) {
        std::string name = common(bytes);
        bind(key, name);
        return name;
    }
    // Bytes of level overlay `overlay`'s image at the next free place of it,
    // or at console address `address`; the name pointers give it is returned.
    std::string level(u32 overlay, const DemoBytes& bytes);
    std::string level_at(u32 overlay, u32 address, const DemoBytes& bytes);
    void bind(const std::string& key, const std::string& symbol, u64 offset = 0);
    // Bytes at `source_offset` of a source image, inside an object of the base
    // layout.
    void patch(const std::string& source, u64 source_offset, const DemoBytes& bytes);
    // A file of the cartridge. A handle of its own, when given, is the index
    // of the overlay-0 path table the game's code names it by; a file that a
    // handle reference names gets the next free handle otherwise.
    void file(const std::string& path, const std::vector<u8>& bytes, int handle = -1);
    // A NARC archive of the cartridge with `members` members, and one
    // member's bytes; a member no call gives is sixteen zero bytes. The
    // archive is made when the set is finished.
    void archive(const std::string& path, u32 members, int handle = -1);
    // A file the game's code names by its file id rather than by a handle: it
    // takes that id of the cartridge's numbering, in a folder of its own after
    // every other file's (files of no use fill the ids before it).
    void file_at_id(u32 id, const std::string& name, const std::vector<u8>& bytes);
    void archive_member(const std::string& path, u32 member, const std::vector<u8>& bytes);

    // Fills in every reference and makes overlay 0's path table; run once,
    // after every demo file's function.
    void finish();

    const std::vector<DemoObject>& objects() const { return objects_; }
    const std::vector<DemoPatch>& patches() const { return patches_; }
    const std::vector<DemoBinding>& bindings() const { return bindings_; }
    const std::vector<DemoFile>& files() const { return files_; }
    // The file id of a file (the cartridge's numbering) and the handle that
    // names it; a path the cartridge lacks stops the demo's making.
    u32 file_id_of(const std::string& path) const;
    u32 handle_of(const std::string& path) const;
    const std::vector<DemoPointerRow>& pointer_rows() const { return pointer_rows_; }
    const std::vector<DemoFixupRow>& fixup_rows() const { return fixup_rows_; }
    // Overlay 0's image: the path-name block and the path-pointer table.
    const std::vector<u8>& overlay0() const { return overlay0_; }
    u32 path_block_bytes() const { return block_bytes_; }

    // Where the demo's own objects begin in each source image.
    static constexpr u64 kMainFirst = 0x8F100;
    static constexpr u64 kCommonFirst = 0x200;
    static constexpr u64 kLevelFirst = 0x40;
    // The common module's load address (its rows' names say it) and the level
    // overlays' shared one.
    static constexpr u32 kCommonLoad = 0x020C0000;
    // The versus overlay's load address.
    static constexpr u32 kVersusLoad = 0x0211B524;
    static constexpr u32 kLevelLoad = 0x021111A0;
    // Overlay 0: its load address, the path-name block and the path-pointer
    // table of its 2058 handles, at the addresses the game's code names them by.
    static constexpr u32 kOverlay0Load = 0x020AA420;
    static constexpr u32 kPathBlock = 0x020AA4E0;
    static constexpr u32 kPathTable = 0x020BD4B8;
    static constexpr u32 kHandles = 2058;
    // The cartridge's overlays (the set's source images but the main
    // program's), whose files take the first file ids.
    static constexpr u32 kOverlayFiles = 9;
    // The file every handle the demo gives no file of its own names.
    static constexpr const char* kNoFile = "demo/none.bin";

private:
    u32 address_of(const std::string& object, std::string* module) const;
    void place_id_files();
    u64 level_next(u32 overlay, std::size_t size);

    std::vector<DemoObject> objects_;
    std::vector<DemoPatch> patches_;
    std::vector<DemoBinding> bindings_;
    std::vector<DemoFile> files_;
    std::map<std::string, int> fixed_handles_;
    std::map<u32, DemoFile> id_files_;
    std::map<std::string, std::vector<std::vector<u8>>> archives_;
    std::set<std::pair<std::string, u32>> archive_members_written_;  // each member is written once
    std::map<std::string, u32> file_ids_;
    std::map<std::string, u32> handles_;
    std::vector<DemoPointerRow> pointer_rows_;
    std::vector<DemoFixupRow> fixup_rows_;
    std::vector<u8> overlay0_;
    u32 block_bytes_ = 0;
    std::map<u32, u64> level_next_;
    u64 main_next_ = kMainFirst;
    u64 common_next_ = kCommonFirst;
    bool finished_ = false;
};

// Every demo file's tables, made once and finished.
const DemoSet& demo_set();
// Calls every demo file's function (generated by the build).
void demo_tables_all(DemoSet& set);
