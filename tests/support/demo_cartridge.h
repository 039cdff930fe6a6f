// The demo cartridge: a dump (.qvr) of the made-up cartridge that the
// synthetic build tables describe, which the first-run extraction accepts: the
// set's program and overlays (overlay 0 holding the demo's path table) and the
// files of tests/support/demo. The build writes it beside the set's tables
// (vornax_synthgen); docs/demo-cartridge.md says how to run the program on it.
#pragma once

#include "tests/support/dump_builder.h"

// The dump's program, overlays and files.
DumpSpec demo_cartridge_spec();
// The dump, made once.
const BuiltDump& demo_cartridge();
// The demo's save chip image: file 1 written, its opening seen (bit 7 of the
// record's unlock word), nothing else collected.
std::vector<u8> demo_save_image();
