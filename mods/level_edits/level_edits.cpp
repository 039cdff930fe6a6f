// The level-edits file: its reading and checks, the report and the mount's
// entry.
#include "mods/level_edits/level_edits.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hosting/image_band.h"
#include "hosting/overlays/overlay_services.h"
#include "mods/level_edits/level_edits_state.h"
#include "platform/env.h"
#include "src/cutscene/cutscene_services.h"
#include "src/level/level_objects.h"

namespace {

// The copies the level's descriptors point at: in the image, so that a
// savestate carries them with the descriptors.
struct LevelEditArena {
    u8 bytes[kLevelEditArenaBytes];
};
VX_IMAGE_BAND_OBJECT(LevelEditArena, vx_level_edit_arena, 262144);

// Low byte first: the bytes 02 01 read as 0x0102.
u16 rd16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

// The message of a refused load, with the path in front; the bytes are dropped.
void refuse(StageModState& s) {
    s.outcome = StageModOutcome::Refused;
    // clear() alone keeps the capacity, so shrink_to_fit asks for the file's memory, up to 4 MiB,
    // to be given back. The path is kept.
    s.bytes.clear();
    s.bytes.shrink_to_fit();
}

// Checks the file's sections in order; the refusal text when one is wrong.
bool check_sections(const StageModState& s, std::string& why) {
    const char* path = s.path;
    const std::vector<u8>& b = s.bytes;
    const u32 size = static_cast<u32>(b.size());
    // The caller has already made sure of at least 8 bytes, so the section count at offsets 6 and
    // 7 can be read.
    const u32 count = rd16(b.data() + 6);
    char text[1536];  // room for a path of 1023 characters
    bool skybox_set = false;
    u32 at = 8;
    // The snprintf in each call's argument has filled `text` before this body runs, so the int is
    // ignored and only the text is copied out.
    auto fail = [&](int) {
        why = text;
        return false;
    };
    for (u32 i = 0; i < count; ++i) {
        // `at` never passes `size`, because each section is shown to fit before it is stepped
        // over, so this unsigned subtraction cannot wrap.
        if (size - at < 6)
            return fail(std::snprintf(text, sizeof text, "%s says %u section(s) and section %u's header runs past the end of the file", path, count, i));
        // A section header is six bytes: scope, type, star, reserved and a two-byte entry count.
        const u8 scope = b[at], type = b[at + 1], star = b[at + 2], reserved = b[at + 3];
        const u32 entries = rd16(b.data() + at + 4);
        if (type == kStageModPropertiesType) {
            if (scope != kStageModMiscScope)
                return fail(std::snprintf(text, sizeof text, "%s section %u is a stage-properties section with scope %u, and stage properties belong to the level, so their scope is 255", path, i, scope));
            if (star != 0)
                return fail(std::snprintf(text, sizeof text, "%s section %u is a stage-properties section with star %u, and stage properties are not per-mission, so their star is 0", path, i, star));
        } else if (type != 0 && type != 1 && type != 5) {
            return fail(std::snprintf(text, sizeof text, "%s section %u names sub-table type %u, and this build only writes 0 standard, 1 entrance, 5 simple and 240 stage properties", path, i, type));
        }
        if (scope > 7 && scope != kStageModMiscScope)
            return fail(std::snprintf(text, sizeof text, "%s section %u names scope %u, and a scope is an area 0..7 or 0xFF for the misc table", path, i, scope));
        if (star > 7)
            return fail(std::snprintf(text, sizeof text, "%s section %u names star %u, and a star filter is 0..7 -- it is the top three bits of the ROM's own sub-table byte", path, i, star));
        if (reserved != 0)
            return fail(std::snprintf(text, sizeof text, "%s section %u has %u in its reserved byte and this build only reads 0 there", path, i, reserved));
        if (entries > 255)
            return fail(std::snprintf(text, sizeof text, "%s section %u carries %u entries and a sub-table's count is one byte, so 255 is the ceiling", path, i, entries));
        const u32 entry_size = stage_mod_entry_size(type);
        // The count was capped at 255 above, so `need` is at most 255 * 16 = 4080 and cannot
        // overflow.
        const u32 need = entries * entry_size, left = size - (at + 6);
        if (need > left)
            return fail(std::snprintf(text, sizeof text, "%s section %u says %u %s entries (%u bytes) and only %u bytes are left in the file", path, i, entries, stage_mod_type_name(type), need, left));
        const u8* e = b.data() + at + 6;
        if (type == kStageModPropertiesType) {
            // A property is four bytes: field, value and two of padding. For example, 00 03 00 00
            // asks for skybox 3.
            for (u32 k = 0; k < entries; ++k, e += 4) {
                const u32 padding = rd16(e + 2);
                if (padding != 0)
                    return fail(std::snprintf(text, sizeof text, "%s section %u property %u has %u in its padding and this build only reads 0 there", path, i, k, padding));
                if (e[0] != 0)
                    return fail(std::snprintf(text, sizeof text, "%s section %u property %u sets stage field %u and this build only knows field 0, the skybox", path, i, k, e[0]));
                if (e[1] > kStageModSkyboxes)
                    return fail(std::snprintf(text, sizeof text, "%s section %u asks for skybox %u, and the game has 0 for none and 1 to %u for the vrbox skies", path, i, e[1], kStageModSkyboxes));
                // The flag lives outside the section loop, so a second skybox is refused even when
                // it comes in another section.
                if (skybox_set)
                    return fail(std::snprintf(text, sizeof text, "%s sets the %s more than once, and a stage property has one value", path, "skybox"));
                skybox_set = true;
            }
        }
        at += 6 + need;
    }
    // The sections have to account for every byte: a file with one section of two simple entries
    // is 8 + 6 + 2 * 8 = 30 bytes, no more.
    if (at != size)
        return fail(std::snprintf(text, sizeof text, "%s has %u byte(s) left over after its last section, so it is not the file it says it is", path, size - at));
    return true;
}

}  // namespace

StageModState& stage_mod_state() {
    // Constructed at the first call and then shared by the load, the apply and the dump.
    static StageModState state;
    return state;
}

StageModOutcome stage_mod_outcome() { return stage_mod_state().outcome; }

u8* stage_mod_arena_bytes() { return vx_level_edit_arena.bytes; }
const u8* level_edit_arena() { return vx_level_edit_arena.bytes; }
u32 level_edit_arena_used() { return stage_mod_state().fill; }

// Compares the size with the space left instead of adding it to the pointer, so a huge size cannot
// wrap. At offset 262140 a size of 4 is inside and 5 is not; the end itself is accepted for size
// 0.
bool level_edit_arena_holds(const void* p, u32 size) {
    const auto* at = static_cast<const u8*>(p);
    const u8* begin = vx_level_edit_arena.bytes;
    return at >= begin && at <= begin + kLevelEditArenaBytes && size <= static_cast<u32>(begin + kLevelEditArenaBytes - at);
}

// Turns a 32-bit address from the level's records into a pointer, or null unless all `size` bytes
// lie in the span that holds the first one. Callers must ask for everything they will read, as
// only that much is checked.
const u8* stage_mod_level_bytes(u32 address, u32 size) {
    if (address == 0) return nullptr;
    const u8* p = reinterpret_cast<const u8*>(static_cast<uintptr_t>(address));
    const GameDataSpan span = level_data_span(p);
    if (!span.begin || p < span.begin || p >= span.end) return nullptr;
    return static_cast<u64>(span.end - p) >= size ? p : nullptr;
}

// The section check, the apply and its arena copies all step by these sizes, so changing one
// changes the file format. An unknown type gives 0.
u32 stage_mod_entry_size(u32 type) {
    switch (type) {
        case 0:
        case 1: return 16;
        case 5: return 8;
        case kStageModPropertiesType: return 4;
        default: return 0;
    }
}

const char* stage_mod_type_name(u32 type) {
    switch (type) {
        case 0: return "standard";
        case 1: return "entrance";
        case 5: return "simple";
        case kStageModPropertiesType: return "properties";
        default: return "unknown";
    }
}

void stage_mod_report(const char* format, ...) {
    // Longer messages are cut at 2047 characters; the longest text check_sections can build fits
    // whole.
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "[mods] StageMod: %s; the level keeps its stock objects\n", text);
    std::fflush(stderr);
}

bool stage_mod_load() {
    StageModState& s = stage_mod_state();
    // The first call decides for the whole run. Later ones return the stored outcome without
    // touching the environment or the file.
    if (s.outcome != StageModOutcome::NotTried) return s.outcome == StageModOutcome::Loaded;
    // Set ahead of the work, so that the return for an unset variable below also counts as tried
    // and the next mount does not look again.
    s.outcome = StageModOutcome::Refused;
    const char* value = env_get("VORNAX_STAGE_MOD");
    if (!value || !value[0]) return false;  // no edits this run
    std::snprintf(s.path, sizeof s.path, "%s", value);
    // Opened without waiting, so that a pipe or a device named here is
    // refused instead of holding the loader until something writes to it.
    const int fd = open(value, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        stage_mod_report("VORNAX_STAGE_MOD names %s and nothing there opens", s.path);
        refuse(s);
        return false;
    }
    struct stat st{};
    // Asks the open descriptor, not the path, so the file tested is the one that will be read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        stage_mod_report("VORNAX_STAGE_MOD names %s, which is not a regular file", s.path);
        refuse(s);
        return false;
    }
    // On success the stream owns the descriptor and fclose closes both; only when fdopen fails
    // must it be closed by hand.
    std::FILE* f = fdopen(fd, "rb");
    if (!f) {
        close(fd);
        stage_mod_report("%s would not read", s.path);
        refuse(s);
        return false;
    }
    // Stays -1 if seeking fails, and the range test below refuses that along with files shorter
    // than the 8-byte header.
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size < 8 || size > kStageModMaxFileBytes) {
        std::fclose(f);
        stage_mod_report("%s is %ld bytes, and a level-edits file is between 8 and 4194304", s.path, size);
        refuse(s);
        return false;
    }
    s.bytes.resize(static_cast<std::size_t>(size));
    const bool read = std::fseek(f, 0, SEEK_SET) == 0 && std::fread(s.bytes.data(), 1, s.bytes.size(), f) == s.bytes.size();
    std::fclose(f);
    if (!read) {
        stage_mod_report("%s would not read", s.path);
        refuse(s);
        return false;
    }
    // The header is these four letters, a version byte, the level byte and the two-byte section
    // count.
    if (std::memcmp(s.bytes.data(), "LVLM", 4) != 0) {
        stage_mod_report("%s does not start with LVLM, so it is not a level-edits file", s.path);
        refuse(s);
        return false;
    }
    if (s.bytes[4] != 1) {
        stage_mod_report("%s is level-edits version %u and this build reads version 1", s.path, s.bytes[4]);
        refuse(s);
        return false;
    }
    std::string why;
    if (!check_sections(s, why)) {
        stage_mod_report("%s", why.c_str());
        refuse(s);
        return false;
    }
    // Filled in only after the whole file has passed, so a Loaded outcome comes with a level, a
    // count and bytes that were checked together.
    s.level = s.bytes[5];
    s.sections = rd16(s.bytes.data() + 6);
    s.outcome = StageModOutcome::Loaded;
    std::fprintf(stderr, "[mods] StageMod: %u section(s) for level %d (%s)\n", s.sections, s.level, s.path);
    std::fflush(stderr);
    return true;
}

void stage_mod_on_mount(int level, LevelHeader* root) {
    if (!root) return;
    // True at every mount after a good load, so the edits are applied again each time their level
    // is mounted.
    if (stage_mod_load()) {
        // The level's readers take the copies as they take the game data.
        level_data_block_set(vx_level_edit_arena.bytes, vx_level_edit_arena.bytes + kLevelEditArenaBytes);
        const StageModState& s = stage_mod_state();
        if (s.level == level)
            stage_mod_apply(root, level);
        else
            stage_mod_report("%s is for level %d and this boot mounted level %d", s.path, s.level, level);
    }
    // Runs last and whatever the outcome, so the dump shows the edited tables, or the stock ones
    // when nothing was applied.
    stage_mod_dump(level, root);
}

void level_edits_apply(int level, void* level_data) { stage_mod_on_mount(level, static_cast<LevelHeader*>(level_data)); }

void stage_mod_reset_for_tests() {
    // Tables already edited are not put back: their descriptors keep pointing into the arena,
    // which the next line fills with zeros.
    stage_mod_state() = StageModState{};
    std::memset(vx_level_edit_arena.bytes, 0, sizeof vx_level_edit_arena.bytes);
}
