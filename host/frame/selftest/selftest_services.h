// What the self-test needs of the game's image: the message-lock word the
// scripted savestate check watches. Its stand-in is in
// seams/game_data_words.cpp until the game's own data is hosted.
#pragma once

#include "hosting/types.h"

u32& data_0209d660();
