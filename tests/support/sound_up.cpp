/*
 * Builds a small sound archive in memory and brings the game's sound up over it. SetUp keeps a
 * strict order: the sound's start needs the archive mounted, the heap installed and the path
 * bound, and a failed assertion leaves the later steps undone. After that, set_entry and
 * clear_entries write straight into the loaded sequence archive, so they need SetUp to have
 * passed.
 */
#include "tests/support/sound_up.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "hal/sdat/sdat_bytes.h"
#include "hal/sdat/snd_arc.h"
#include "hal/sdat/sound.h"
#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "platform/low_stack.h"
#include "qvo/io/io.h"
#include "src/sound/sound_entries.h"
#include "src/system/pxi.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"
#include "tests/support/synthetic_sdat.h"

namespace sound_up {
namespace {

Bytes archive_bytes() {
    SdatBuilder b;
    const Bytes rest = {0x80, 0xFF, 0x7F, 0xFF};
    // The records below name files by the order they are added here: 0 the sequence archive, 1 the
    // bank, 2 the wave archive, 3 the sequence.
    b.add_file(make_ssar(std::vector<SsarEntry>(kEntryCount, SsarEntry{0, 0, 127, 64, 0, 0}), rest));
    const NoteRegionSpec wave{0, 0, 60, 127, 100, 90, 80, 64};
    b.add_file(make_sbnk({InstrumentSpec{1, {wave}, 0, 0, {}}}));
    b.add_file(make_swar({make_swav(0, false, 0, 0, 2, {0x00, 0x10, 0x7F, 0x80, 0xFF, 0x01, 0x40, 0xC0})}));
    b.add_file(make_sseq(rest));
    for (u32 id = 0; id < 64; ++id) b.set_record(kSdatListSeq, id, seq_record(3, 0, 127, 64, 64, 1));
    for (u32 k = 0; k < 4; ++k) b.set_record(kSdatListSeqArc, k, file_record(kSsarFile));
    // Bank 0, and bank 32, the one the shared set's start gives the effects
    // (kind 3): the same one instrument.
    for (u32 bank : {0u, kEffectsBank}) b.set_record(kSdatListBank, bank, bank_record(1, 0, 0xFFFF, 0xFFFF, 0xFFFF));
    b.set_record(kSdatListWaveArc, 0, file_record(2));
    for (u32 g = 0; g < kSndGroups; ++g) b.set_record(kSdatListPlayer, g, player_record(kSndPlayers));
    b.set_record(kSdatListGroup, kSharedSet,
                 group_record({{3, 0, 0}, {3, 0, 1}, {3, 0, 2}, {3, 0, 3}, {1, 6, 0}, {2, 0, 0}}));
    return b.build();
}

}  // namespace

// The leading slash is dropped: the cartridge holds it as data/sound_data.sdat.
CartFile archive_file() { return {std::string(kArchivePath + 1), archive_bytes()}; }

void Environment::SetUp() {
    // No output device: the sound frame's mixer runs silently at the real rate.
    env_set("VORNAX_NO_AUDIO", "1");
    ASSERT_TRUE(io_init());
    if (mount_) mount_();
    constexpr u32 kHeapBytes = 4u << 20;
    static u8* const region = static_cast<u8*>(low_map(kHeapBytes));
    ASSERT_NE(game_heap::install(region, kHeapBytes), nullptr);
    static TestGameData archive_path;
    // The length counts the ending zero byte, and the binding is static so that it outlives SetUp.
    archive_path.bind("sound.archive_path", kArchivePath, std::strlen(kArchivePath) + 1);
    PXI_Init();
    // On the game's low stack, as the program's sound start-up runs: the
    // archive's open keeps the addresses of its locals in 32-bit fields.
    testing::internal::CaptureStderr();
    run_on_low_stack(
        256 * 1024,
        [](void*) {
            sound_init_hosted();
            Sound::StartSequence(kSharedSet);
            return 0;
        },
        nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(sound_entry_state().loadState & 0x80, 0) << "the shared set loads\n" << said;
    ASSERT_NE(SndArc_GetFileAddress(kSsarFile), nullptr) << said;
}

::testing::Environment* before_the_cases(std::function<void()> mount) {
    // googletest takes ownership of the environment and deletes it.
    return ::testing::AddGlobalTestEnvironment(new Environment(std::move(mount)));
}

void set_entry(u32 index, u8 group, u8 priority) {
    // Entries are 12 bytes each after 32 bytes of head: entry 2 starts at 56, with its priority at
    // 64 and its group at 65. `index` must be below kEntryCount.
    u8* entry = SndArc_GetFileAddress(kSsarFile) + 32 + 12 * index;
    entry[8] = priority;
    entry[9] = group;
}

void clear_entries() {
    for (u32 i = 0; i < kEntryCount; ++i) set_entry(i, 0, 0);
}

// Sequence 0 and archive entry 0 also give 0, so a 0 does not by itself show that no player is
// there.
u32 sound_of(const SndHandle* handle) {
    const SndPlayerObject* p = handle ? handle->player.get() : nullptr;
    if (!p) return 0;
    return p->start_kind == 1 ? p->seq_number : p->arc_index;
}

}  // namespace sound_up
