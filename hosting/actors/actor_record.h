// What the registry's checks read of the game's process records and list
// nodes, which they cannot trust (every read is preceded by a readability
// test). The offsets are those of the framework's records: a process begins
// with its table pointer, its serial id and its parameter word, then its 16-bit
// profile (class) id; its tree node (parent, first child, previous and next
// sibling, owner) follows the eight flag and state bytes. A list node is
// previous, next, owner, then the two 16-bit priorities.
#pragma once

#include <cstring>

#include "hosting/types.h"
#include "platform/memory_probe.h"

inline constexpr u32 kActorIdWordOffset = 0x04;   // the low half of the serial id
inline constexpr u32 kActorClassIdOffset = 0x0C;
inline constexpr u32 kActorReadableBytes = 16;    // what must be readable before the class id is trusted
inline constexpr u32 kActorTreeNodeOffset = 0x14;
inline constexpr u32 kTreeNodeBytes = 20;
inline constexpr u32 kTreeNodeChild = 0x04;
inline constexpr u32 kTreeNodeNext = 0x0C;
inline constexpr u32 kTreeNodeParent = 0x00;
inline constexpr u32 kTreeNodeOwner = 0x10;
inline constexpr u32 kListNodeOwnerOffset = 0x08;
inline constexpr u32 kListNodeBytes = 16;
inline constexpr u32 kHeapBlockSizeOffset = 12;   // the heap block's size word lies this far before a record

template <class T> inline T record_read(const void* record, u32 offset) {
    T value;
    std::memcpy(&value, static_cast<const u8*>(record) + offset, sizeof value);
    return value;
}

// The class id of a readable record, else 0xFFFF.
inline u32 actor_class_id_or_none(const void* actor) {
    if (!actor || !memory_readable(actor, kActorReadableBytes)) return 0xFFFF;
    return record_read<u16>(actor, kActorClassIdOffset);
}

inline void* word_as_pointer(u32 word) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(word)); }
