// The game's message bank: loaded by language at level bring-up (and by the
// boot scene, which names the language's file itself), checked
// against the file before the game gets its pointers (a mod may replace the
// file), and dumped on request (VORNAX_MSG_DUMP); the cannon probe of the
// bring-up (VORNAX_CANNONS_OPEN).
//
// Bank layout: a 32-byte header; the info section at byte 32 (its size word
// at its byte 4, its 16-bit message count at its byte 8, 8-byte entries from
// its byte 16: a text offset and four info bytes); the text from byte
// 40 + the info section's size, each message ending in 0xFF.
#pragma once

#include "hosting/types.h"

inline constexpr u32 kMessageBankHeader = 32;
inline constexpr u32 kMessageInfoHeader = 16;
inline constexpr u32 kMessageEntryBytes = 8;
inline constexpr u32 kMessageTextBase = 40;

// The four pointers the game keeps to the loaded bank, and its size.
struct MessageGlobals {
    const u8* bank;
    const u8* info;
    const u8* entries;
    const u8* text;
    u32 size;
    u32 asset;
};
const MessageGlobals& message_globals();
MessageGlobals& message_globals_word();

// The message file of the current language.
u32 message_asset_for_language(u32 language);
// Checks a bank against its `size` bytes; null when it holds, else what is
// wrong.
const char* message_bank_fault(const u8* data, u32 size);
// Checks the bank and publishes its pointers (a line either way); false, with
// the game's pointers cleared, when it is refused.
bool message_bank_adopt(const u8* data, u32 size, u32 asset);
// Drops the published pointers.
void message_bank_forget();
bool message_bank_loaded();
// Loads the bank of the language, publishes it and runs the dump switch; 1
// loaded, 0 not.
bool message_bank_load();
// The same for a message file named by id.
bool message_bank_load_file(u32 asset);
// One message's entry, bytes and text (standard error).
void message_dump(int id);
// VORNAX_MSG_DUMP: a list of ids, or (any other value not beginning with 0)
// the default ids.
void message_dump_switch();
void cannons_open_probe();
