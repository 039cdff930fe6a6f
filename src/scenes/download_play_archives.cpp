// The download-play scene's archive job: the shared archive, the language
// archives and the menu archive, the versus sound group into the sound heap,
// then the rest of the sound heap as the lobby's expanding heap, made current,
// with the versus archive in it. The sound heap itself is the one the host's
// sound start-up carved.
#include <cstdio>

#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/load_file.h"
#include "hal/sdat/snd_heap.h"
#include "hal/sdat/sound.h"
#include "src/framework/heap.h"
#include "src/scenes/download_play_scene.h"
#include "src/scenes/scene_archives.h"
#include "src/scenes/scenes_services.h"
#include "src/sound/sound_entries.h"

namespace {

constexpr int kSharedSlot = 0, kMenuSlot = 1, kVersusSlot = 7;
constexpr s32 kVersusSoundGroup = 6;
constexpr u32 kAlign = 32;

// An expanding heap over the largest free block of the sound heap, less 32
// bytes and rounded down to 32; null when there is no room for one.
Heap* lobby_heap_from(SndHeap* sound) {
    auto* frame = sound ? static_cast<FrameArena*>(sound->frame_heap.get()) : nullptr;
    if (!frame) return nullptr;
    const u32 free = frame->GetAllocatableSize(kAlign);
    if (free <= kAlign) return nullptr;
    const u32 size = (free - kAlign) & ~(kAlign - 1);
    void* block = frame->Alloc(size, kAlign);
    return block ? ExpandingHeap::CreateInPlace(block, size) : nullptr;
}

}  // namespace

Heap* download_play_archives_load_with(SndHeap* sound) {
    LoadArchive(&fs_archive_slots[kSharedSlot]);
    LoadLanguageArchives();
    LoadArchive(&fs_archive_slots[kMenuSlot]);
    if (sound) SndHeap_LoadWithTimerPaused(kVersusSoundGroup, sound);
    Heap* lobby = lobby_heap_from(sound);
    if (lobby)
        Memory::SetCurrentHeap(lobby);
    else
        std::fputs("[mb] no room in the sound heap for the lobby heap; the versus archive goes into the current heap\n",
                   stderr);
    LoadArchive(&fs_archive_slots[kVersusSlot]);
    return lobby;
}

void download_play_archives_load() { download_play_archives_load_with(snd_sound_heap()); }
