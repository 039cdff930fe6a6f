// The state column's seat for a class whose cells the host writes without
// proving them: the hosted copies of a module's state routines, seated over
// whatever the cartridge left in the cells (hosting/units/unit_states.h gives
// the seats that prove the cells first).
#pragma once

#include <cstddef>
#include <type_traits>

#include "hosting/units/unit_states.h"

// Each cell of the image's rows under the key Image (host rows of the same
// shape when the build's tables give fewer) receives its entry, in cell order,
// with adjustment 0, and the table is bound to those rows. Nothing is compared
// with the cartridge's words. Once: a bound table is left alone.
template <DataKeyFor<void> Image, StateRowType R, std::size_t Cells>
void state_write_image_or_host(StateTable<R>& table, StateEntry* const (&entries)[Cells]) {
    constexpr u32 rows = std::is_same_v<R, StateMemberFn> ? u32(Cells) : u32(Cells / 2);
    static_assert(rows > 0 && state_cells<R>(rows) == Cells, "one entry per cell of whole rows");
    static R host[rows];
    if (!unit_state_detail::still_to_seat(table, rows)) return;
    const DataBound& image = data_bound(Image.index);
    R* target = image.home && image.size >= rows * sizeof(R) ? reinterpret_cast<R*>(image.home) : host;
    for (u32 i = 0; i < u32(Cells); ++i)
        state_cell(target, i) = {p32_narrow(reinterpret_cast<const void*>(entries[i])), 0};
    state_table_bind(table, target);
}
