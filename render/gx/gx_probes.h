// The geometry side's diagnostics, each switched by an environment variable
// read once on first use: they watch the command stream, the engine state and
// the frame's triangle list and write report lines; none changes what is drawn.
//
// Hooks (render/gx/gx_services.h, render/raster/raster_services.h): after every
// executed command (gx_probe_command), per transformed vertex
// (gx_probe_vertex), at every gx_reset (gx_probe_frame_reset) and at the start
// of every frame render (gx_probe_frame_render). The whole-run reports of
// VORNAX_MTX_BALANCE and VORNAX_IRQ_CENSUS are written by an exit handler
// registered when the switch is first read. State: the record below, for the
// process. Game thread only (the exit reports run in the exit handlers).
#pragma once

#include <cstdio>

#include "hosting/types.h"

struct GxProbeSwitches {
    long star_trap = 0;         // VORNAX_STAR_TRAP: reports left
    long mtx_log = 0;           // VORNAX_MTX_LOG: loads and multiplications left
    bool mtx_log_all = false;   // VORNAX_MTX_LOG_ALL
    bool gxstat_witness = false;
    bool mtx_balance = false;
    bool mat_log = false;
    bool star_geo = false;
    long texpx = 0;             // VORNAX_TEXPX: the frame render to report
    bool tri_log = false;
    bool tex_mips = false;
    bool irq_census = false;
};

// The switches, read on first use.
GxProbeSwitches& gx_probe_switches();
// Reads the switches again and clears every table and counter (tests).
void gx_probes_reload();

// The material tables of VORNAX_MAT_LOG and the light command counters.
struct GxMaterialLog {
    u32 attr[16] = {}, attr_normals[16] = {};
    u32 attr_count = 0, untabled_normals = 0;
    u32 dif_amb[16] = {}, dif_amb_count = 0;
    u32 spe_emi[16] = {}, spe_emi_count = 0;
    u32 light_vectors = 0, light_colors = 0;
    bool reported = false;
};
GxMaterialLog& gx_material_log();

// The GXSTAT witness of VORNAX_GXSTAT_WITNESS.
struct GxStatWitness {
    u32 agree = 0, disagree = 0;
    u32 worst_level = 0, worst_register = 0;
    bool any = false;
};
GxStatWitness& gx_stat_witness();

// The whole-run report of VORNAX_MTX_BALANCE, to `out`.
void gx_probe_balance_report(std::FILE* out);
