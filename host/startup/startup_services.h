// What start-up calls of services that are not built yet, besides those of the
// level boot (hal/level) and the game (src/game_services.h): the diagnostics'
// level-boot summaries and the editor channel. Until their owners exist the
// stand-ins in seams/ answer.
#pragma once

// ---- Diagnostics ----

// The spawn census of the level bring-up: spawned and skipped actors by class.
void spawn_census_print();
// The area and process-list summary after the first level boot.
void level_survey_print();

// ---- Mods and the editor channel ----

// Starts the editor channel once per process when VORNAX_EDITOR_CHANNEL asks
// for it; the channel's own thread then listens until the process ends.
void editor_channel_start();
