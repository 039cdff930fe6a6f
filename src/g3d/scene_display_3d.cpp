// The 3D display set-up of the one 2D scene that shows 3D: alpha test and
// blending on, a clear with polygon id 0, and texture memory required. A unit
// of its own, so only a program that runs it takes in the VRAM bank queries.
#include "hal/boot/crash.h"
#include "qvo/io/io.h"
#include "src/g3d/g3.h"
#include "src/twod/twod_game.h"

using namespace g3reg;

namespace G3 {

void SetupSceneDisplay3D() {
    io_write(DISP3DCNT, (u32(io_read(DISP3DCNT, 2)) & 0xCFFF) | 0x4, 2);
    io_write(ALPHA_TEST_REF, 0, 4);
    io_write(DISP3DCNT, (u32(io_read(DISP3DCNT, 2)) & 0xCFFF) | 0x8, 2);
    SetClearColor(0, 0, 0x7FFF, 0, false);
    if (GX::GetTexImageBanks() == 0 || GX::GetTexPlttBanks() == 0) Crash();
}

}  // namespace G3
