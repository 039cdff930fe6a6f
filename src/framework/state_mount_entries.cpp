// The host entries the classes give the rows of the mounted state tables
// (hosting/states/state_tables.h): a kind whose class is not built gives
// none, and its rows are seated with the refusal that freezes an actor
// entering them.
#include <iterator>

#include "hosting/states/state_tables.h"
#include "src/actors/common/cannon.h"
#include "src/actors/common/iron_ball.h"
#include "src/actors/common/sign_post.h"

namespace {

// Row `row` of a class whose rows' state column names its cells: the same
// routine the class runs (none past its cells).
template <auto& Cells> StateHostEntry row_cell(u32 row) {
    return row < std::size(Cells) ? state_host_entry(Cells[row]) : nullptr;
}

}  // namespace

StateHostEntry state_mount_entry(StateMountKind kind, u32 row) {
    switch (kind) {
    case StateMountKind::SignPost: return signpost_state_entry(row);
    case StateMountKind::Cannon: return row_cell<kCannonStateCells>(row);
    case StateMountKind::RollingIronBall: return row_cell<kIronBallStateCells>(row);
    default: return nullptr;
    }
}
