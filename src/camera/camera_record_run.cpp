// The camera's communication block and record run in the console image, laid
// out as the cartridge lays them: the console's input block (the touch sample,
// status, keys, the published camera angle and the 17 state bytes) in six
// pieces, and the 16 per-player input records of 36 bytes the block fans out
// to in nine pieces. Each piece is a subsection of its own; the code reads the
// block and the records across the pieces, so the layout check proves at boot
// that the linker put them back to back. A player's view yaw is read from its
// record here too.
#include "hosting/romdata/romdata_build.h"
#include "hosting/seats/camera_seat.h"
#include "hosting/seats/stage_camera_services.h"
#include "src/camera/camera.h"
#include "src/camera/camera_services.h"
#include "src/player/player_services.h"
#include "src/save/save_data_services.h"

#include <cstdio>
#include <cstring>

// A zeroed piece of the image: its subsection sorts it after the piece before.
// Declared without a bound: the block and the run are read across the pieces.
#define CAMERA_IMAGE_PIECE(section, symbol, bytes, align)                          \
    extern "C" u8 symbol[];                                                         \
    asm(".pushsection \".qvstate$" section "\",\"aw\",@nobits\n"                    \
        "\t.balign " #align "\n"                                                    \
        "\t.globl " #symbol "\n"                                                    \
        "\t.type " #symbol ", @object\n"                                            \
        "\t.size " #symbol ", " #bytes "\n" #symbol ":\n"                           \
        "\t.skip " #bytes "\n"                                                      \
        "\t.popsection\n")

// The input block: touch sample (8), status, keys, camera angle, the first two
// state bytes, the other fifteen and a spare byte.
CAMERA_IMAGE_PIECE("zcamcom0", vx_camera_comms_touch, 8, 16);
CAMERA_IMAGE_PIECE("zcamcom1", vx_camera_comms_status, 2, 2);
CAMERA_IMAGE_PIECE("zcamcom2", vx_camera_comms_keys, 2, 2);
CAMERA_IMAGE_PIECE("zcamcom3", vx_camera_comms_angle, 2, 2);
CAMERA_IMAGE_PIECE("zcamcom4", vx_camera_comms_state_head, 2, 2);
CAMERA_IMAGE_PIECE("zcamcom5", vx_camera_comms_state_tail, 16, 2);

// The record run: 576 bytes in nine pieces.
CAMERA_IMAGE_PIECE("zcamrec0", vx_camera_records_0, 8, 16);
CAMERA_IMAGE_PIECE("zcamrec1", vx_camera_records_1, 4, 4);
CAMERA_IMAGE_PIECE("zcamrec2", vx_camera_records_2, 4, 4);
CAMERA_IMAGE_PIECE("zcamrec3", vx_camera_records_3, 12, 4);
CAMERA_IMAGE_PIECE("zcamrec4", vx_camera_records_4, 4, 4);
CAMERA_IMAGE_PIECE("zcamrec5", vx_camera_records_5, 8, 4);
CAMERA_IMAGE_PIECE("zcamrec6", vx_camera_records_6, 36, 4);
CAMERA_IMAGE_PIECE("zcamrec7", vx_camera_records_7, 36, 4);
CAMERA_IMAGE_PIECE("zcamrec8", vx_camera_records_8, 464, 4);

namespace {

constexpr u32 kModeTableAddress = 0x02086FCC;  // the table's console address
constexpr u32 kModeRecordBytes = sizeof(CameraMode);
constexpr u32 kMarkerRecords[2] = {10, 24};  // where the table's second and third runs begin
constexpr u32 kLastPieceBytes = 464;

u32 address(const void* p) { return static_cast<u32>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

u8* game_input_block() { return vx_camera_comms_touch; }

u8* game_player_record(int player) {
    if (player < 0 || player >= kPlayerRecords) return nullptr;
    return vx_camera_records_0 + static_cast<u32>(player) * kPlayerRecordBytes;
}

CameraLayout camera_layout_of(const RomdataBuild& build) {
    CameraLayout l{};
    l.hosted = build.cammod != nullptr;
    if (!l.hosted) return l;
    l.mode_start = address(build.cammod);
    l.mode_end = l.mode_start + build.cammod_size;
    l.mode_expected = kCameraModes * kModeRecordBytes;
    s32* markers[2] = {&l.marker_a, &l.marker_b};
    for (int m = 0; m < 2; ++m) {
        // The symbol of the run's first record, named by its console address.
        char name[24];
        std::snprintf(name, sizeof name, "data_%08x", kModeTableAddress + kMarkerRecords[m] * kModeRecordBytes);
        *markers[m] = -1;
        for (u32 i = 0; build.host_syms && i < build.host_sym_count; ++i)
            if (std::strcmp(build.host_syms[i].name, name) == 0)
                *markers[m] = static_cast<s32>(address(build.host_syms[i].home) - l.mode_start);
    }
    const u8* pieces[9] = {vx_camera_records_0, vx_camera_records_1, vx_camera_records_2,
                           vx_camera_records_3, vx_camera_records_4, vx_camera_records_5,
                           vx_camera_records_6, vx_camera_records_7, vx_camera_records_8};
    for (int k = 0; k < 9; ++k) l.piece[k] = address(pieces[k]);
    l.record_end = address(vx_camera_records_8) + kLastPieceBytes;
    const u8* comms[6] = {vx_camera_comms_touch, vx_camera_comms_status,     vx_camera_comms_keys,
                          vx_camera_comms_angle, vx_camera_comms_state_head, vx_camera_comms_state_tail};
    for (int k = 0; k < 6; ++k) l.comms[k] = address(comms[k]);
    return l;
}

CameraLayout camera_image_layout() { return camera_layout_of(romdata_build()); }

// The view yaw of a player: the camera-angle halfword of its 36-byte input
// record, which the camera publishes into the input block and the fan-out
// copies into every player's record.
namespace {
inline constexpr u32 kRecordCameraAngle = 12;
}  // namespace

s16 player_view_yaw(int player) {
    const u8* record = game_player_record(player);
    if (!record) return 0;
    s16 yaw;
    std::memcpy(&yaw, record + kRecordCameraAngle, 2);
    return yaw;
}
