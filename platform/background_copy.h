// A block copy run on a second core while the calling thread goes on with
// other work: the rollback ring copies the game's arena this way while it
// logs the hardware stores itself. One copy at a time, started and waited for
// by the same thread.
#pragma once

#include <cstddef>

// Starts copying `bytes` from `src` to `dst` on the copy thread (made on the
// first call). False when there is no copy thread in this process (it could
// not be made, or this is a forked child, which has none of its parent's
// threads): the caller then copies itself. Neither block may be touched until
// background_copy_wait returns. An empty copy is done at once.
bool background_copy_start(void* dst, const void* src, std::size_t bytes);

// Waits until the copy started last has ended; returns at once when none runs.
void background_copy_wait();
