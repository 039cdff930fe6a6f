// The cartridge's back-to-front compression, used by the main program and by the
// overlays that the overlay table marks compressed. The compressed bytes are a
// plain prefix, a token stream read from its end towards its start, and a footer
// of two words: {stream end offset (24 bits) | header length << 24} and the
// number of bytes the decoded image is longer than the compressed one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "hosting/types.h"

// The most a decoded image may hold when its caller names no other limit: the
// console's main memory, where every program image and overlay is loaded.
inline constexpr std::size_t kBlzImageLimit = 0x400000;

// Decodes `data` into `out` (the plain prefix followed by the decoded bytes).
// Data shorter than 8 bytes, or whose footer says it grows by 0 bytes, is copied
// unchanged. On a damaged stream returns false with *error naming `what` (for
// example "overlay 0"); nothing is read outside `data`.
//
// The footer's sizes are checked before anything is allocated: an image that
// would be longer than `limit` bytes, or longer than its stream could ever
// produce (at most 9 bytes for every stream byte), is refused at once.
bool blz_decode(const u8* data, std::size_t size, std::vector<u8>& out, std::string* error,
                const char* what = "overlay 0", std::size_t limit = kBlzImageLimit);
