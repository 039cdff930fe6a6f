// The program's own registry rows in a test: the row of a class id, and an
// object of the class made as a level's spawn makes one once the registry has
// run: the class's seat builder (of the id's row, or of a twin id's row on the
// same factory), then its factory. A test names the class by its id only.
#pragma once

#include "hosting/actors/actor_registry.h"
#include "hosting/units/hosting_unit.h"
#include "src/framework/hosting_parts.h"

// The row of `id` in the program's registry (a row whose id is its own
// before one that took its record's), or null.
inline const ActorClassRow* registered_row(u16 id) {
    const ActorClassRow* by_record = nullptr;
    for (const ActorClassRow* r = actor_class_rows(); r->name[0]; ++r) {
        if (r->id != id || r->id_from == RowIdFrom::NoRecord || r->id_from == RowIdFrom::SeveralRecords) continue;
        if (r->id_from == RowIdFrom::Row) return r;
        if (!by_record) by_record = r;
    }
    return by_record;
}

// Runs the seat builder that the registry would run for the class of `id`.
inline void seat_registered(u16 id) {
    const ActorClassRow* row = registered_row(id);
    if (!row) return;
    if (row->setup) {
        row->setup();
        return;
    }
    for (const ActorClassRow* r = actor_class_rows(); r->name[0]; ++r)
        if (r->factory == row->factory && r->setup) {
            r->setup();
            return;
        }
}

// A new object of the class of `id`, its table seated first; null when the
// registry has no such class or its factory makes none.
inline fBase_c* make_registered(u16 id) {
    const ActorClassRow* row = registered_row(id);
    if (!row || !row->factory) return nullptr;
    seat_registered(id);
    return row->factory();
}

// A unit's factory, seat builder and hosted table, as the registry and the
// objects reach them, for a test that names the class by its row.
template <class Row> constexpr ActorFactory* unit_factory() { return unit_detail::factory_of<Row>(); }
template <class Row> void unit_seat() { unit_detail::seat_of<Row>()(); }
template <class Row> auto& unit_table() { return HostingUnit<Row>::hosted_table(); }
