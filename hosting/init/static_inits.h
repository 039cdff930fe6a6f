// hosting/init: what runs before the game's first frame to make its image the
// one its code expects: the host's static initialisers in their fixed order
// (before main), the layout proofs of the image, the cartridge's own static
// initialisers (once the image is filled), the host-pointer check of the level
// bring-up and the runtime helpers that stand for the console compiler's.
// Calls the rest of hosting, the system layer (hal/threads, hal/ipc,
// hal/cartridge), the sound (hal/sdat: its status block), the register layer
// (qvo/io), the platform layer and, through init_services.h, the game code's
// seats and initialisers.
//
// The host's static initialisers. The program's own static objects (host/entry)
// call them before main, in two halves around the seven host fader-wipe
// objects, so that what each registers for exit is torn down in its place: they
// start the console threads, seat the tables and register the hooks that must
// be in place before any other code runs, in one fixed order, and prove the
// image's layout (a broken wireless work band ends the process with code 3).
// State: a once-only flag per half, of this unit.
#pragma once

// The console threads (their proof when asked, their exit report) and the
// thread manager's layout proof. A second call does nothing.
void static_initialisers_run_to_threads();
// Everything after the fader-wipe objects, to the end; runs the first half
// first when it has not run. A second call does nothing.
void static_initialisers_run_after_wipes();

// The cartridge's constructor walk: once per process, after the image is
// filled; a second call prints a line and does nothing.
void port_rom_entry_ctors();
// The game's runner: calls each word of the table at 0x02086B60 until a zero word.
void func_02072f94();
// Called by the stand-in of a cartridge initialiser whose body is not built yet
// (seams/), with the initialiser's name: the walk's checks then say that they
// did not run rather than pass over a body that does not exist.
void static_init_stand_in_ran(const char* name);

// The level bring-up's check that the card command table, the camera script
// records, the villain's cutscene scripts and the shared-model table hold only
// host pointers (not zero, not in 0x01FF0000..0x023FFFFF); the first word that
// does not is fatal.
void host_pointer_table_check();
