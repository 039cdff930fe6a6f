// The cartridge's constructor table and its walk: the game's own static
// initialisers, run once the image is filled from the game data.
#include <cstdio>
#include <cstring>

#include "hosting/image_band.h"
#include "hosting/init/init_services.h"
#include "hosting/init/static_inits.h"
#include "hosting/p32.h"
#include "platform/fixed_memory.h"
#include "platform/memory_probe.h"

namespace {
// The head is a 32-bit console-style link, not a host pointer; 0 means an empty chain.
struct DtorChain {
    u32 head;
};
}  // namespace

// The game's global-object chain (data_020aa3f0), in the console image: the
// objects registered on it are the world's, and so is the chain.
VX_IMAGE_BAND_OBJECT(DtorChain, vx_dtor_chain, 16);

// Hands out a reference, so a caller that assigns to it changes the head stored in the image
// itself.
u32& game_dtor_chain_head() { return vx_dtor_chain.head; }

namespace {

constexpr u32 kCtorTable = 0x02086B60;
// 24 words of 4 bytes: the 23 rows and the zero word that ends the walk.
constexpr u32 kCtorTableBytes = 0x60;
constexpr int kCtorRows = 23;
// Bounds the count, so a chain that loops back on itself cannot hang start-up.
constexpr int kChainMost = 4096;
constexpr int kCameraStateWords = 76;

// The two counters record calls made through the wrappers below, and the once-only check at the
// end of the walk reads them.
int g_hits_02073e6c = 0;
int g_hits_02074f80 = 0;
bool g_not_linked_reported = false;

// The initialisers whose stand-in ran instead of a body, by name.
constexpr int kStandInsMost = kCtorRows;
// Holds the callers' pointers, not copies of the text, so a name must stay valid until the walk's
// checks have run.
const char* g_stand_ins[kStandInsMost];
int g_stand_in_count = 0;

bool ran_stand_in(const char* name) {
    for (int i = 0; i < g_stand_in_count; ++i)
        if (std::strcmp(g_stand_ins[i], name) == 0) return true;
    return false;
}

void counted_02073e6c() {
    ++g_hits_02073e6c;
    __sinit_02073e6c();
}
void counted_02074f80() {
    ++g_hits_02074f80;
    __sinit_02074f80();
}
// Used by five rows, each lying just 4 bytes before the next row's address, for example 0x02074dbc
// before 0x02074dc0.
void nothing() {}
// Keeps the row's place in the walk without initialising anything; the flag limits the message to
// one printing.
void not_linked_02074e0c() {
    if (g_not_linked_reported) return;
    g_not_linked_reported = true;
    std::fprintf(stderr, "  [ctor] NOT LINKED: %s -- %s\n", "__sinit_02074e0c",
                 "func_0201aa18 -> func_0201aad4 -> func_0201aac8 is an argument-dropping tail-call veneer chain into func_02059ba0; a PORT_HOST_ABI question, not a linkage one");
}

struct CtorRow {
    u32 address;      // the initialiser's console address
    void (*host)();   // what runs in its place
    const char* name;
    bool linked;
};

// Row order is run order, for the runner and the fallback loop alike, and it follows ascending
// console addresses. The array size is fixed, so a dropped row would leave a zero-filled one at
// the end, whose null host the fallback loop would call.
const CtorRow kCtors[kCtorRows] = {
    {0x02073a24, __sinit_02073a24, "__sinit_02073a24", true},
    {0x02073e6c, counted_02073e6c, "__sinit_02073e6c", true},
    {0x02074d90, __sinit_02074d90, "__sinit_02074d90", true},
    {0x02074da8, __sinit_02074da8, "__sinit_02074da8", true},
    {0x02074dbc, nothing, "__sinit_02074dbc", true},
    {0x02074dc0, nothing, "__sinit_02074dc0", true},
    {0x02074dc4, __sinit_02074dc4, "__sinit_02074dc4", true},
    {0x02074e0c, not_linked_02074e0c, "__sinit_02074e0c", false},
    {0x02074e44, __sinit_02074e44, "__sinit_02074e44", true},
    {0x02074e80, nothing, "__sinit_02074e80", true},
    {0x02074e84, __sinit_02074e84, "__sinit_02074e84", true},
    {0x02074edc, __sinit_02074edc, "__sinit_02074edc", true},
    {0x02074f80, counted_02074f80, "__sinit_02074f80", true},
    {0x02074fb8, __sinit_02074fb8, "__sinit_02074fb8", true},
    {0x02074fe4, __sinit_02074fe4, "__sinit_02074fe4", true},
    {0x0207501c, __sinit_0207501c, "__sinit_0207501c", true},
    {0x02075054, __sinit_02075054, "__sinit_02075054", true},
    {0x020750b4, nothing, "__sinit_020750b4", true},
    {0x020750b8, __sinit_020750b8, "__sinit_020750b8", true},
    {0x020750ec, __sinit_020750ec, "__sinit_020750ec", true},
    {0x0207511c, __sinit_0207511c, "__sinit_0207511c", true},
    {0x02075150, nothing, "__sinit_02075150", true},
    {0x02075154, __sinit_02075154, "__sinit_02075154", true},
};

// The length of the game's destructor chain (at most kChainMost links); a link
// that cannot be read ends the count.
int chain_length() {
    // The first word of each link holds the next one, so a head leading to A, then B, then 0 gives
    // 2. A link that fails the probe is not counted, because the break skips the increment.
    int n = 0;
    for (u32 link = game_dtor_chain_head(); link != 0 && n < kChainMost; ++n) {
        const void* at = p32_widen<const void>(link);
        // Probed before the copy, since reading through a stray link would crash a function that
        // only serves a report.
        if (!memory_readable(at, 4)) break;
        std::memcpy(&link, at, 4);
    }
    return n;
}

// The table's page: owned by the register layer and committed, writable and
// long enough.
bool table_page_usable() {
    // The checks go from ownership to state to permissions to size. The second permission
    // character must be 'w', and the region must reach 0x02086B60 + 0x60 = 0x02086BC0.
    if (!io_span_is_backed(kCtorTable, kCtorTableBytes)) return false;
    MemQuery q;
    if (!memory_query(kCtorTable, &q) || q.state != MemState::Committed) return false;
    if (q.perms.size() < 2 || q.perms[1] != 'w') return false;
    return q.region_base + q.region_size >= std::uintptr_t{kCtorTable} + kCtorTableBytes;
}

const char* colour_table_name(u32 vptr, const FaderCheckFacts& f) {
    // Zero is tested first, so an unset vptr is reported as NULL even if one of the facts is zero
    // as well.
    if (vptr == 0) return "NULL";
    if (vptr == f.colour_table) return "data_0208eb2c (_ZTV10FaderColor, ten slots seated in hal/scene_boot)";
    if (vptr == f.brightness_table) return "data_0208eacc";
    if (vptr == f.third_table) return "data_0208eafc";
    return "a table this file does not name";
}

const char* brightness_table_name(u32 vptr, const FaderCheckFacts& f) {
    if (vptr == 0) return "NULL";
    if (vptr == f.brightness_table)
        return "data_0208eacc (_ZTV15FaderBrightness, dtor pair seated and every slot from +0x08 up a named trap)";
    if (vptr == f.third_table) return "data_0208eafc";
    return "a table this file does not name (the host HalFaderWipe's, or something else)";
}

// Reports only: neither outcome stops start-up. It has to follow the walk, because it describes
// the vptrs as the initialisers left them.
void fader_check() {
    const FaderCheckFacts f = fader_check_facts();
    std::fprintf(stderr, "  [ctor] fader vptrs after the walk: data_0209f5e8 -> %s, data_0209f5d0 -> %s\n",
                 colour_table_name(f.colour_vptr, f), brightness_table_name(f.brightness_vptr, f));
    int live = 0, zero = 0;
    if (f.colour_words)
        for (int i = 0; i < 34; ++i) {
            // The first 10 of the 34 words are data_0208eb2c's slots; zero words are counted over
            // all 34. Without a table, live stays 0 and zero becomes 34, so the check cannot pass.
            if (i < 10 && f.colour_words[i] != 0) ++live;
            if (f.colour_words[i] == 0) ++zero;
        }
    else
        zero = 34;
    if (f.seated_before_walk && live == 10 && zero == 0)
        std::fprintf(stderr, "  [ctor] fader vtable seat check PASS: hal/scene_boot seated its four fader tables before main, all ten words of data_0208eb2c are live at the walk, 0 zero words across the 34 it owns\n");
    else
        std::fprintf(stderr, "  [ctor] FADER VTABLE SEAT NOT LIVE AT THE WALK: seated %d, %d of data_0208eb2c's ten words live, %d zero words across the 34. An installed fader dispatching this table would call address 0, which is the fault run link100 lane WM9 caught\n",
                     f.seated_before_walk ? 1 : 0, live, zero);
}

}  // namespace

void static_init_stand_in_ran(const char* name) {
    // Null names, repeats and anything beyond the capacity are dropped. There is room for one name
    // per constructor row.
    if (!name || ran_stand_in(name) || g_stand_in_count == kStandInsMost) return;
    g_stand_ins[g_stand_in_count++] = name;
}

void func_02072f94() {
    // Nothing but a zero word stops this loop, so the table must be terminated before the call.
    // Each word is widened from 32 bits and called as a host function, so the table must already
    // hold host addresses.
    for (const u32* word = p32_widen<const u32>(kCtorTable); *word != 0; ++word)
        reinterpret_cast<void (*)()>(static_cast<std::uintptr_t>(*word))();
}

void port_rom_entry_ctors() {
    static bool walked = false;
    if (walked) {
        std::fprintf(stderr, "  [ctor] port_rom_entry_ctors called twice; the second call did nothing\n");
        return;
    }
    // Set before any work, so a call made from inside one of the initialisers is turned away as
    // well.
    walked = true;
    const int chain_before = chain_length();
    // The words are copied before the walk because __sinit_02073a24 writes over them, and the
    // later check needs the old values to compare with.
    u32 camera_before[kCameraStateWords] = {};
    u32* camera = camera_state_table();
    if (camera) std::memcpy(camera_before, camera, sizeof camera_before);

    const bool own_runner = table_page_usable();
    if (own_runner) {
        u32* table = p32_widen<u32>(kCtorTable);
        // Replaces the table's words with the host functions' addresses, narrowed to the 32 bits
        // that a table word holds.
        for (int i = 0; i < kCtorRows; ++i) table[i] = p32_narrow(reinterpret_cast<const void*>(kCtors[i].host));
        // Word 23, at 0x02086BBC, is the last of the 0x60 bytes and the runner's only stop.
        table[kCtorRows] = 0;
        func_02072f94();
    } else {
        std::fprintf(stderr, "  [ctor] QV constructor table at %08x is not owned by the QV backend or is not writable, so the ROM's runner cannot walk its own table; running the 23 words directly. See qvo/io: main RAM is the one reserved range a process may lose.\n",
                     kCtorTable);
        // Calls the same functions in the same order without touching the table, so the checks
        // below apply to either path.
        for (const CtorRow& row : kCtors) row.host();
    }
    int linked = 0;
    for (const CtorRow& row : kCtors) linked += row.linked;
    std::fprintf(stderr, "[ctor] func_02072f94 walked %u words at %08x (%s): %d ran as ROM bodies, %d as faces; __sinit_02073e6c hits %d, __sinit_02074f80 hits %d; dtor chain on data_020aa3f0 %d -> %d\n",
                 static_cast<unsigned>(kCtorRows), kCtorTable, own_runner ? "the ROM's own runner" : "host fallback walk",
                 linked, kCtorRows - linked, g_hits_02073e6c, g_hits_02074f80, chain_before, chain_length());

    int changed = 0;
    if (camera)
        for (int i = 0; i < kCameraStateWords; ++i) changed += camera[i] != camera_before[i];
    if (ran_stand_in("__sinit_02073a24") || !camera)
        std::fprintf(stderr, "  [ctor] camera-state fill check not run: %s\n",
                     camera ? "__sinit_02073a24 has no body in this build" : "this build has no camera-state table");
    else if (changed == 0)
        std::fprintf(stderr, "  [ctor] camera-state fill check PASS: __sinit_02073a24 wrote 76 words over hal/camera_states's bake-in and changed 0 of them\n");
    else
        std::fprintf(stderr, "  [ctor] CAMERA-STATE FILL CHANGED %d of 76 words: the ROM's constants and hal/camera_states's bake-in disagree\n",
                     changed);
    fader_check();
    if (ran_stand_in("__sinit_02073e6c") || ran_stand_in("__sinit_02074f80"))
        std::fprintf(stderr, "  [ctor] once-only check not run: __sinit_02073e6c and __sinit_02074f80 have no bodies in this build (called %d and %d times)\n",
                     g_hits_02073e6c, g_hits_02074f80);
    else if (g_hits_02073e6c == 1 && g_hits_02074f80 == 1)
        std::fprintf(stderr, "  [ctor] once-only check PASS: __sinit_02073e6c 1, __sinit_02074f80 1\n");
    else
        std::fprintf(stderr, "  [ctor] ONCE-ONLY CHECK FAILED: the two initialisers that used to be hand-called ran %d and %d times, not 1 and 1\n",
                     g_hits_02073e6c, g_hits_02074f80);
}
