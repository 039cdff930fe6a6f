// The fader classes' row form: a fader class's table is the ten fader slots
// and the two words past them (FaderSeat), written by the process unit's seat
// builder from no words (ProcessStart::Given over an empty table). A fader is
// constructed in place (fader.h, wipe.h), so no fader row has a factory of the
// unit's. The class tables are the units' own (ProcessUnit<Row>::table());
// the four cartridge-layout tables of the image (fader_seats.cpp) name their
// place in it.
//
// State: none of its own (the units' tables, hosting/units/process_unit.h).
#pragma once

#include <cstddef>

#include "hosting/units/process_unit.h"
#include "src/fader/fader.h"

template <class Self> struct FaderRow : ProcessRow<Self> {
    using seat_type = FaderSeat;
    static constexpr ProcessStart start = ProcessStart::Given;
    static const FaderSeat& no_words() {
        static const FaderSeat none{};
        return none;
    }
    static constexpr auto start_table = &no_words;
    static constexpr std::nullptr_t factory = nullptr;
};

// A class table of the unit's, seated on first use.
template <class Row> const FaderSeat& fader_class_seat() {
    static const bool seated = (ProcessUnit<Row>::seat(), true);
    (void)seated;
    return ProcessUnit<Row>::table();
}
