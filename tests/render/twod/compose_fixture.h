// The 2D side's composition cases: the engines' fixture with the scene's
// graphics block registered and made current as a scene does it. The game's
// own display gate asks the block's gate slot, which answers as a case sets
// it; it says no unless a case says otherwise, so the frame publishes no layer
// mask over the registers a case sets.
#pragma once

#include "hosting/seats/seat.h"
#include "hosting/seats/seat_services.h"
#include "hosting/seats/slots.h"
#include "src/framework/graph_callback.h"
#include "tests/render/twod/twod_fixture.h"

namespace twodtest {

struct DisplayBlock {
    using seat_interface = GraphicsBlockInterface;
    u32 seat;
};
inline int& display_gate_answer() {
    static int answer = 0;
    return answer;
}
inline u32 display_gate(DisplayBlock*) { return static_cast<u32>(display_gate_answer()); }
inline void display_block_install(int answer) {
    static GraphicsBlockSeat seat{};
    static DisplayBlock block;
    display_gate_answer() = answer;
    seat.put<graphics_slot::DisplayGate>(entry<graphics_slot::DisplayGate, &display_gate>);
    seat_bind(&block, seat);
    port_beat_register_graph(&block);
    game_current_graphics_block_set(&block);
}
inline void display_block_withdraw() { game_current_graphics_block_set(nullptr); }

class ComposeTest : public TwodTest {
protected:
    void SetUp() override {
        TwodTest::SetUp();
        display_block_install(0);
    }
    void TearDown() override {
        display_block_withdraw();
        TwodTest::TearDown();
    }
};

}  // namespace twodtest
