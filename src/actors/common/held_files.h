// The files an actor takes from its module or the game's file table and
// notes in a word of its own, one bit a file (its filesHeld), so that its
// CleanupResources gives back exactly what it took. Game thread only.
#pragma once

#include <type_traits>

#include "hal/cartridge/load_file.h"
#include "hosting/types.h"

// How a file is loaded: as a model (LoadBMD) or as plain bytes (Load).
enum class FileLoad : u8 { Bytes, Model };
// When the actor counts a file as held: when the load took a reference of
// its own (the file's count grew), or whenever it loaded.
enum class HeldWhen : u8 { ItsCountGrew, ItLoaded };

// Loads `file` and sets `bit` in `held` as `When` says; the file's data, or
// null when there is no file or it does not load.
template <HeldWhen When = HeldWhen::ItsCountGrew, class Held>
void* take_held_file(SharedFilePtr* file, std::type_identity_t<Held> bit, Held* held, FileLoad load) {
    if (!file) return nullptr;
    const u8 before = file->ref_count;
    void* data = load == FileLoad::Model ? SharedFilePtr::LoadBMD(file) : SharedFilePtr::Load(file);
    if (When == HeldWhen::ItLoaded ? data != nullptr : file->ref_count > before) *held |= bit;
    return data;
}

// Gives `file` back when `bit` says it is held; it is held no more.
template <class Held> void give_back_held_file(SharedFilePtr* file, std::type_identity_t<Held> bit, Held* held) {
    if (file && (*held & bit)) SharedFilePtr::Release(file);
    *held = Held(*held & ~bit);
}
