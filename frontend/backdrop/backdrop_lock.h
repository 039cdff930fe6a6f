// The backdrop header's lock word, shared by the menu and its child: taken by
// compare-and-swap 0 -> 1, released by exchange to 0. Neither side waits.
#pragma once

#include "frontend/backdrop/backdrop.h"

inline bool backdrop_lock_try(BackdropHeader* h) {
    u32 expected = 0;
    return __atomic_compare_exchange_n(&h->lock, &expected, 1u, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
}
inline void backdrop_lock_release(BackdropHeader* h) { (void)__atomic_exchange_n(&h->lock, 0u, __ATOMIC_RELEASE); }
// The frame counter as the other side last left it (read outside the lock).
inline u32 backdrop_frame_peek(const BackdropHeader* h) { return __atomic_load_n(&h->frame, __ATOMIC_ACQUIRE); }
