// The registry's entries of the thirty minigame scene rows (mg_scene_rows.h),
// taken from the scene rows the build lists, in scene id order.
#include <array>
#include <type_traits>

#include "hosted_scenes.h"
#include "src/minigames/hosting/mg_host_block.h"

namespace {

// One row's data as plain values and function pointers, so that a runtime id can pick among rows
// that otherwise exist only as types.
struct MgEntry {
    u16 id;
    const char* class_name;
    MgCreate create;
    void (*fill)();
    MgBlockState (*state)();
};

template <class Row> MgBlockState state_of() {
    using B = mg_block::Block<Row>;
    // A row with keeps_live false gives a null live pointer, so a reader has to test it before
    // following it.
    return {&B::hits(), &B::noops(), Row::keeps_live ? &B::live : nullptr};
}
template <class Row> constexpr MgEntry entry_of() {
    using B = mg_block::Block<Row>;
    return {Row::id, Row::class_name, &B::create, &B::fill, &state_of<Row>};
}
// The minigame rows among the listed scene rows, in list order.
template <class L> struct MgRowsOf;
template <class... Rows> struct MgRowsOf<SceneList<Rows...>> {
    // The trailing 0 keeps the fold valid for an empty list, and the size_t conversion makes it a
    // count.
    static constexpr std::size_t count = (std::size_t{std::is_base_of_v<MgHostRowBase, Rows>} + ... + 0);
    template <class Row> static constexpr void add(std::array<MgEntry, count>& out, std::size_t& at) {
        // The compile-time test keeps entry_of from being instantiated for the other scene rows,
        // which need not have a minigame block.
        if constexpr (std::is_base_of_v<MgHostRowBase, Row>) out[at++] = entry_of<Row>();
    }
    static constexpr std::array<MgEntry, count> entries() {
        std::array<MgEntry, count> out{};
        std::size_t at = 0;
        (add<Rows>(out, at), ...);
        return out;
    }
};

constexpr auto kEntries = MgRowsOf<HostedScenes>::entries();

constexpr bool ids_in_order() {
    for (u32 i = 0; i < kEntries.size(); ++i)
        if (kEntries[i].id != 361 + i) return false;
    // The loop alone would accept a list that ends early: with 29 rows, ids 361 to 389 all match.
    return kEntries.size() == 30;
}
static_assert(ids_in_order(), "one row per minigame id, 361 to 390 in order");

// The id is turned straight into an index, which is right only because of the assertion above: id
// 374 gives entry 13.
const MgEntry* entry_for(u16 id) { return id >= 361 && id <= 390 ? &kEntries[id - 361] : nullptr; }

}  // namespace

MgCreate mg_scene_create(u16 id) {
    const MgEntry* e = entry_for(id);
    return e ? e->create : nullptr;
}

bool mg_scene_fill(u16 id) {
    const MgEntry* e = entry_for(id);
    if (!e) return false;
    e->fill();
    return true;
}

MgBlockState mg_block_state(u16 id) {
    const MgEntry* e = entry_for(id);
    return e ? e->state() : MgBlockState{};
}

const char* mg_class_name(u16 id) {
    const MgEntry* e = entry_for(id);
    return e ? e->class_name : "?";
}
