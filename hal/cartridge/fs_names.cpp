#include "hal/cartridge/fs_names.h"

#include <cstring>
#include <string>
#include <vector>

#include "hal/cartridge/fs_services.h"

namespace {

u32 le32(const u8* p) { return p[0] | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }
u16 le16(const u8* p) { return u16(p[0] | (p[1] << 8)); }

// Every read of the name table stays inside it: a lookup that would run past its
// end (an absent name in a table whose terminator is missing, or a damaged
// offset) is a failure, not a walk through whatever the cartridge holds beyond.
s32 table_read(FsFile* request, u32 position, void* destination, u32 length) {
    const FsArchive* archive = request->archive;
    const u64 offset = u64(position) - archive->fnt;
    if (position < archive->fnt || offset + length > archive->fnt_size) return FS_RESULT_FAILURE;
    FsTableCursor cursor{request->archive, position};
    return fs_table_read(&cursor, destination, length);
}

// The 8-byte directory table entry: list offset, first file id, parent word.
struct DirTableEntry {
    u32 start;
    u16 first_id;
    u16 parent;
};

// Whether [position, position + length) lies inside the archive's name table.
bool in_name_table(const FsArchive* archive, u32 position, u64 length) {
    return position >= archive->fnt && u64(position - archive->fnt) + length <= archive->fnt_size;
}

s32 read_dir_table(FsFile* request, u32 directory, DirTableEntry& entry) {
    if (!in_name_table(request->archive, request->archive->fnt + (directory & 0xFFF) * 8, 8))
        return FS_RESULT_FAILURE;
    u8 raw[8];
    s32 result = table_read(request, request->archive->fnt + (directory & 0xFFF) * 8, raw, 8);
    if (result != FS_RESULT_SUCCESS) return result;
    entry.start = le32(raw);
    entry.first_id = le16(raw + 4);
    entry.parent = le16(raw + 6);
    return FS_RESULT_SUCCESS;
}

// Reads the next entry of the open directory into `entry`.
s32 read_entry(FsFile* request, FsDirEntry* entry, bool skip_names) {
    request->args[0] = p32_narrow(entry);
    request->args[1] = skip_names ? 1 : 0;
    return rom_cmd_read_dir(request);
}

char fold_upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace

namespace {

// One lookup's walk: every directory is listed at most once, so a table whose
// sub-directory entries point back at a directory already walked costs no
// more than its own size.
struct FntWalk {
    const u8* table;
    std::size_t table_size;
    char* path;
    std::size_t capacity;
    const char* wanted;
    std::vector<bool> visited = std::vector<bool>(0x1000);
};

int walk_find(FntWalk& w, u32 directory, std::size_t used, int depth) {
    const u8* table = w.table;
    const std::size_t table_size = w.table_size;
    char* path = w.path;
    if (depth > 16) return -1;
    if (w.visited[directory & 0xFFF]) return -1;
    w.visited[directory & 0xFFF] = true;
    std::size_t at = std::size_t(directory & 0xFFF) * 8;
    if (at + 8 > table_size) return -1;
    std::size_t pos = le32(table + at);
    int file_id = le16(table + at + 4);
    while (pos < table_size) {
        u8 head = table[pos++];
        if (head == 0) return -1;
        std::size_t length = head & 0x7F;
        if (pos + length > table_size || used + length + 2 > w.capacity) return -1;
        std::memcpy(path + used, table + pos, length);
        pos += length;
        if (head & 0x80) {
            if (pos + 2 > table_size) return -1;
            u32 sub = le16(table + pos);
            pos += 2;
            path[used + length] = '/';
            int found = walk_find(w, sub & 0xFFF, used + length + 1, depth + 1);
            if (found >= 0) return found;
        } else {
            path[used + length] = 0;
            if (std::strcmp(path, w.wanted) == 0) return file_id;
            ++file_id;
        }
    }
    return -1;
}

}  // namespace

int fnt_walk_find(const u8* table, std::size_t table_size, u32 directory, char* path, std::size_t used,
                  std::size_t capacity, const char* wanted, int depth) {
    FntWalk walk{table, table_size, path, capacity, wanted};
    return walk_find(walk, directory, used, depth);
}

int fs_name_compare(const char* a, const char* b, u32 n) {
    for (u32 i = 0; i < n; ++i) {
        char x = fold_upper(a[i]), y = fold_upper(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

s32 rom_cmd_seek_dir(FsFile* request) {
    FsDirPos wanted;
    std::memcpy(&wanted, request->args, sizeof wanted);
    DirTableEntry entry;
    s32 result = read_dir_table(request, wanted.own_id, entry);
    if (result != FS_RESULT_SUCCESS) return result;
    request->dir.pos = wanted;
    if (wanted.index == 0 && wanted.pos == 0) {
        request->dir.pos.index = entry.first_id;
        request->dir.pos.pos = request->archive->fnt + entry.start;
    }
    request->dir.parent = entry.parent & 0xFFF;
    return FS_RESULT_SUCCESS;
}

s32 rom_cmd_read_dir(FsFile* request) {
    FsDirEntry* entry = p32_widen<FsDirEntry>(request->args[0]);
    bool skip_names = request->args[1] != 0;
    u32 position = request->dir.pos.pos;
    // A listing ends at its terminator or at the table's end, whichever is
    // first: outside the table there is nothing to list.
    if (!in_name_table(request->archive, position, 1)) return FS_RESULT_FAILURE;
    u8 head = 0;
    s32 result = table_read(request, position, &head, 1);
    if (result != FS_RESULT_SUCCESS) return result;
    ++position;
    u32 length = head & 0x7F;
    if (length == 0) return FS_RESULT_FAILURE;
    if (!in_name_table(request->archive, position, u64(length) + (head >> 7 ? 2 : 0))) return FS_RESULT_FAILURE;
    entry->is_directory = head >> 7;
    entry->name_length = length;
    if (!skip_names) {
        result = table_read(request, position, entry->name, length);
        if (result != FS_RESULT_SUCCESS) return result;
        entry->name[length] = 0;
    }
    position += length;
    if (entry->is_directory) {
        u8 raw[2];
        result = table_read(request, position, raw, 2);
        if (result != FS_RESULT_SUCCESS) return result;
        position += 2;
        entry->pos.archive = request->archive;
        entry->pos.own_id = u16(le16(raw) & 0xFFF);
        entry->pos.index = 0;
        entry->pos.pos = 0;
    } else {
        FsFileRef ref{request->archive, request->dir.pos.index};
        std::memcpy(&entry->pos, &ref, sizeof ref);
        ++request->dir.pos.index;
    }
    request->dir.pos.pos = position;
    return FS_RESULT_SUCCESS;
}

s32 rom_cmd_find_path(FsFile* request) {
    FsDirPos start;
    std::memcpy(&start, request->args, sizeof start);
    const char* path = p32_widen<const char>(request->args[3]);
    bool want_directory = request->args[4] != 0;
    void* result_out = p32_widen<void>(request->args[5]);

    std::memcpy(request->args, &start, sizeof start);
    if (rom_cmd_seek_dir(request) != FS_RESULT_SUCCESS) return FS_RESULT_FAILURE;
    while (*path) {
        u32 length = 0;
        while (path[length] && path[length] != '/' && path[length] != '\\') ++length;
        bool component_is_directory = path[length] != 0 || want_directory;
        if (length == 0) return FS_RESULT_FAILURE;
        if (path[0] == '.' && length == 1) {
            path += 1;
        } else if (path[0] == '.' && path[1] == '.' && length == 2) {
            if (request->dir.pos.own_id != 0) fs_seek_dir(request, request->dir.parent);
            path += 2;
        } else {
            if (length >= 128) return FS_RESULT_FAILURE;
            FsDirEntry entry;
            for (;;) {
                if (read_entry(request, &entry, false) != FS_RESULT_SUCCESS) return FS_RESULT_FAILURE;
                if ((entry.is_directory != 0) != component_is_directory || entry.name_length != length) continue;
                if (fs_name_compare(path, entry.name, length) != 0) continue;
                break;
            }
            if (entry.is_directory) {
                path += length;
                fs_seek_dir(request, entry.pos.own_id);
            } else {
                if (want_directory) return FS_RESULT_FAILURE;
                std::memcpy(result_out, &entry.pos, sizeof(FsFileRef));
                return FS_RESULT_SUCCESS;
            }
        }
        if (*path) ++path;  // the separator
    }
    if (!want_directory) return FS_RESULT_FAILURE;
    std::memcpy(result_out, &request->dir.pos, sizeof(FsDirPos));
    return FS_RESULT_SUCCESS;
}

s32 rom_cmd_get_path(FsFile* request) {
    char* destination = p32_widen<char>(request->args[0]);
    u32 capacity = request->args[1];
    bool is_file = (request->flags & FS_FILE_IS_FILE) != 0;
    u32 file_id = request->file.file_id;
    u32 directory = is_file ? 0 : request->dir.pos.own_id & 0xFFF;

    // The open state is borrowed for the walk and put back afterwards.
    u32 saved_state[4];
    std::memcpy(saved_state, &request->file, sizeof saved_state);
    std::vector<std::string> names;  // leaf first
    FsDirEntry entry;
    s32 result = FS_RESULT_SUCCESS;
    auto seek = [&](u32 number) {
        FsDirPos pos{request->archive, u16(number), 0, 0};
        std::memcpy(request->args, &pos, sizeof pos);
        return rom_cmd_seek_dir(request);
    };
    // Every listing of a well-formed table is read at most once by each of the two
    // walks below, so together they read at most twice the table; a table
    // whose listings overlap or loop is refused once it has cost that much.
    u64 budget = 2 * u64(request->archive->fnt_size);
    auto next_entry = [&]() {
        u32 before = request->dir.pos.pos;
        if (read_entry(request, &entry, false) != FS_RESULT_SUCCESS) return false;
        u32 spent = request->dir.pos.pos - before;
        if (spent > budget) return false;
        budget -= spent;
        return true;
    };
    std::vector<bool> visited(0x1000);

    if (is_file) {
        // The directory that holds the file: the root's parent word counts the
        // directories; a count the table cannot hold is refused.
        DirTableEntry root;
        result = read_dir_table(request, 0, root);
        u32 count = root.parent;
        if (result == FS_RESULT_SUCCESS && (count == 0 || count > 4096 || u64(count) * 8 > request->archive->fnt_size))
            result = FS_RESULT_FAILURE;
        bool found = false;
        for (u32 d = 0; result == FS_RESULT_SUCCESS && d < count && !found; ++d) {
            if (seek(d) != FS_RESULT_SUCCESS) break;
            while (next_entry()) {
                FsFileRef ref;
                std::memcpy(&ref, &entry.pos, sizeof ref);
                if (!entry.is_directory && ref.file_id == file_id) {
                    names.emplace_back(entry.name, entry.name_length);
                    directory = d;
                    found = true;
                    break;
                }
            }
        }
        if (!found) result = FS_RESULT_FAILURE;
    }
    // Walk up from the directory to the root, naming each level in its parent.
    // A directory met twice means the parent words loop.
    while (result == FS_RESULT_SUCCESS && directory != 0) {
        if (visited[directory & 0xFFF] || seek(directory) != FS_RESULT_SUCCESS) {
            result = FS_RESULT_FAILURE;
            break;
        }
        visited[directory & 0xFFF] = true;
        u32 parent = request->dir.parent;
        if (seek(parent) != FS_RESULT_SUCCESS) {
            result = FS_RESULT_FAILURE;
            break;
        }
        bool found = false;
        while (next_entry()) {
            if (entry.is_directory && entry.pos.own_id == directory) {
                names.emplace_back(entry.name, entry.name_length);
                found = true;
                break;
            }
        }
        if (!found) result = FS_RESULT_FAILURE;
        directory = parent;
    }
    std::memcpy(&request->file, saved_state, sizeof saved_state);
    if (result != FS_RESULT_SUCCESS) return result;

    std::string text;
    u32 name = request->archive->name;
    for (int i = 0; i < 3 && ((name >> (8 * i)) & 0xFF); ++i) text += char((name >> (8 * i)) & 0xFF);
    text.append(fs_path_separator, 2);
    for (std::size_t i = names.size(); i-- > 0;) {
        text += names[i];
        if (i > 0) text += '/';
    }
    u32 total = u32(text.size() + 1);
    request->args[2] = total;
    if (!destination) return FS_RESULT_SUCCESS;
    if (capacity < total) return FS_RESULT_FAILURE;
    std::memcpy(destination, text.c_str(), total);
    return FS_RESULT_SUCCESS;
}
