// The input phase's download-play step of the frame loop.
#pragma once

// Once the download-play record bring-up has run: with the game's wireless
// record switched on for its duration, runs the hosted wide game's frame input,
// copies the wireless ready byte into the game's word for it and stamps the
// record's start tick. Before that (a build that refused the bring-up) only a
// solo game, with no transport and no session role, runs the frame input.
void download_play_frame_step();
