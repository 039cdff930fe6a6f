/*
 * Scans seat words in order; a count of 0 passes.
 */
#include "hosting/seats/seat.h"

int seat_first_bad_word(const u32* words, int count) {
    for (int i = 0; i < count; ++i)
        if (!seat_word_is_host_entry(words[i])) return i;
    return -1;
}
