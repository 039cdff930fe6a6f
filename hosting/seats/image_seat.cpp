/*
 * Ends the program with a message naming the key lacking a table.
 */
#include "hosting/seats/image_seat.h"

#include "platform/fatal.h"

void image_seat_missing(u32 key_index) {
    fatal("FATAL: the game's data has no class table under %s; the class has nowhere to be seated\n",
          data_key_name(key_index));
}
