// SHA-1 with the interface of the reference code of RFC 3174, and HMAC-SHA1
// (RFC 2104) with 64-byte blocks, as the system layer's overlay-table digest
// check uses them.
#pragma once

#include "hosting/types.h"

struct Sha1Context {
    u32 intermediate[5];
    u32 length_low;   // message length in bits
    u32 length_high;
    s16 block_index;
    u8 block[64];
    s32 computed;
    s32 corrupted;
};

inline constexpr int SHA1_OK = 0;
inline constexpr int SHA1_NULL = 1;
inline constexpr int SHA1_TOO_LONG = 1;
inline constexpr int SHA1_STATE_ERROR = 3;

int sha1_init(Sha1Context* context);
int sha1_input(Sha1Context* context, const void* data, u32 length);
int sha1_result(Sha1Context* context, u8 digest[20]);

// The block step's variant: while on, the reserved word of each 32-byte
// overlay-table row (words 7 and 15 of a block) is taken as zero for the
// compression. Returns the previous setting.
bool sha1_variant_set(bool on);

// Does nothing when a pointer is null or a length is 0.
void hmac_sha1(u8 digest[20], const void* data, u32 data_length, const void* key, u32 key_length);
