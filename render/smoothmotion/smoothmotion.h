// render/smoothmotion: SmoothMotion, the pictures between two game ticks. The
// recorder keeps every tick's geometry commands, cuts them into groups (one per
// object: a run of matrix commands and the geometry they place), pairs the
// groups with those of the tick before and replays the current tick with every
// paired matrix blended; the presentation draws such pictures between ticks when
// their measured cost fits the tick, and suspends blending while it does not.
// Calls render/gx (the executor), render/texture (the cache generation),
// render/capture (probe bitmaps), render/picture, diag/perf (the stage marks) and
// the platform layer (switches); what it needs of the frame loop (its clock, the
// tick's start and length, the five pictures, the hand-off, the render of a
// blended list, the master brightness) it reaches through SmoothPresentServices,
// whose default bodies host/frame/world provides.
//
// Start: the frame loop allocates the five interpolation pictures and calls
// smoothmotion_set_enabled(1). Stop: smoothmotion_set_enabled(0); the ring of
// three recorded ticks lives for the process (released by static destructors).
// No registers are hooked. State: the ring, the blend's save area and the
// presentation's cost and controller records, in smoothmotion_record.cpp and
// smoothmotion_present.cpp. Game thread only.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

#include "hosting/types.h"
#include "render/gx/gx_engine.h"

// ---- Recording and blending ----

struct SmEntry {
    u8 kind;          // 0 geometry command, 1 texture binding, 2 host light, 3 light mask
    u8 opcode;        // kind 0, else 0
    u8 count;         // parameter words
    u8 mode;          // matrix mode when logged (0..3)
    s32 offset;       // first word in the words array (kind 1: index of the binding)
    const void* tag;  // the intake's source tag (kind 0), else null
};

struct SmTextureBind {
    const u32* pixels;
    s32 width;
    s32 height;
    u8 wrap;
    u8 scale;
    u32 card_id;
    u32 teximage_param;
    u32 pltt_base;
};

struct SmGroup {
    u32 key_low;
    u32 key_high;
    u32 matrix_hash;
    s32 matrix_count;
    s32 first_matrix;
    s32 has_world;
    double world[3];
    s32 anchor_kind;      // 0 none, 1 multiplication or translation, 2 load
    double anchor[3];
    s32 partner;          // group of the previous record, -1 none
    s32 end_entry;        // one past the group's last entry
    u64 key() const { return u64{key_low} | u64{key_high} << 32; }
};

struct SmoothMotionFrame {
    std::vector<SmEntry> entries;
    std::vector<u32> words;
    std::vector<SmTextureBind> textures;
    std::vector<SmGroup> groups;
    std::vector<int> matrix_ops;
    std::vector<int> entry_group;
    std::vector<int> entry_match;   // -1 nothing, -2 re-aim by the camera, else the partner entry
    GxEngineState start;
    u32 start_teximage = 0;
    u32 start_pltt = 0;
    int entry_count = 0;
    int closed = 0;
    int complete = 0;
    int status = 0;
    int texture_generation = 0;
    s32 view[12] = {};
};

// The statistics of one tick step.
struct SmStepStats {
    int groups = 0, paired = 0, unpaired = 0, teleported = 0, shape = 0;
    int status = 0;
    float eye_step = 0, turn = 0;
    double moved = 0;
};

void smoothmotion_set_enabled(int flag);
// Switches the recording for motion interpolation on.
void smoothmotion_enable(int flag);
bool smoothmotion_enabled();

// Recorder hooks of the geometry side (render/gx/gx_services.h,
// render/raster/raster_services.h): smoothmotion_log_command,
// smoothmotion_log_texture, smoothmotion_frame_start, smoothmotion_record_close.

// The tick step with the game camera's 12 fixed-point words; 1 when the step
// can be blended. `stats` may be null.
int smoothmotion_step(const s32* view, int cut, SmStepStats* stats);
// The blended list at alpha (0..1); 1 when it was built. Followed by a render
// and smoothmotion_restore.
int smoothmotion_blend(double alpha);
void smoothmotion_restore();
void smoothmotion_eye(double alpha, double eye[3]);
int smoothmotion_group_count();
// Screen box (min x, min y, max x, max y) of a group in the last blend's list;
// returns its triangle count.
int smoothmotion_group_bounds(int group, float box[4]);
void smoothmotion_log_groups(std::FILE* stream, int frame);
// Entries of the tick recorded and closed since the last step (0 when none).
int smoothmotion_closed_entries();
// Whether the last step was blendable (the current record's status is 0).
bool smoothmotion_step_blendable();
// The ring as the tests and probes read it: the current and previous records
// (null when none).
const SmoothMotionFrame* smoothmotion_current();
const SmoothMotionFrame* smoothmotion_previous();
// Forgets every record and switch (tests).
void smoothmotion_reset_for_test();

// ---- Presentation and pacing ----

// What the presentation uses of the host. The defaults call the frame loop and
// the display; tests replace them.
class SmoothPresentServices {
public:
    virtual ~SmoothPresentServices() = default;
    virtual double now_ms();
    // The tick's start in the now_ms() time base, and its length (0: unknown).
    virtual double tick_start_ms();
    virtual double tick_length_ms();
    // Frame divider x frame rate (blending needs at least 61).
    virtual int presentation_rate();
    // The presented picture is the main picture (not the two-screen one).
    virtual bool main_picture_presented();
    virtual double tick_work_ms();
    virtual unsigned tick_number();
    // Hands a picture to the display (null: the main picture).
    virtual void hand_off(u32* picture);
    // Clears and renders the blended list into `picture`.
    virtual void render(u32* picture);
    // The master brightness: false when off, else the factor 0..16 and the
    // direction (1 brightening, 2 darkening).
    virtual bool master_brightness(int* factor, int* direction);
    // Interpolation picture 1..5 (null when not allocated).
    virtual u32* picture(int index);
};
// Null: the default services.
void smoothmotion_present_services_set(SmoothPresentServices* services);

int smoothmotion_draw_picture(double alpha);
void smoothmotion_present_blend(double alpha);
void smoothmotion_present_plain(int* presented);
int smoothmotion_possible();
int smoothmotion_has_room();
// Milliseconds left before the tick's end (or the earlier deadline, in the
// now_ms() base, when it is above 0).
double smoothmotion_time_left(double deadline_ms);
int smoothmotion_fit();
void smoothmotion_probe(int frame);
// The per-tick presentation record is cleared at the tick's step.
void smoothmotion_tick_begin();
// A presentation slot of the tick found no room for a blend.
void smoothmotion_note_no_room();
// The frame loop refuses blending for the rest of the tick (the main screen is
// fading: its in-between pictures would not carry the tick's brightness and
// overlays). Until the next step every slot shows the tick's own picture, and
// the controller does not count the tick as one that found no room.
void smoothmotion_tick_refuse();

// What the presentation keeps, for the tests and the frame loop.
struct SmoothPresentStats {
    double cost_estimate;
    double retry_estimate;
    double plain_cost;
    int tick_presented;
    int tick_own_presented;
    int tick_blends;
    int tick_no_room;
    int tick_late;
    int suspended;
    int retry_tick;
    int measuring;
    int allowed;
    u64 pictures, blended, plain;
};
SmoothPresentStats smoothmotion_present_stats();
void smoothmotion_present_reset_for_test();
