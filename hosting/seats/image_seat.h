// Image seats: a class's table in the cartridge's slot layout at the place the
// game's data keeps it, reached under its key of hosting/romdata/data_keys.tsv.
// The romdata fill leaves console addresses in its words; the class's filler
// writes host entry points over them, and the game's constructors store the
// table's address into their objects. (A table seated before main, ahead of
// the image's fill, cannot be one: it is a host seat.)
//
// A world whose game data has no table under the key has nowhere to seat the
// class, and every object of it would dispatch through nothing: that is a
// broken build (a set of the game's tables binds every key), stopped with one
// "FATAL:" line naming the key.
#pragma once

#include "hosting/romdata/game_data.h"

[[noreturn]] void image_seat_missing(u32 key_index);

template <class S> S& image_seat(DataKeyFor<S> key) {
    S* seat = data_binding<S>(key);
    if (!seat) image_seat_missing(key.index);
    return *seat;
}
