// frontend/menu: the chat line and the chat box of a lobby room.
//
// A chat key opens a one-line input while the lobby view has a room; Enter
// hands the line to the lobby client, Esc drops it. The last messages show in
// a box at the bottom left of the picture for nine seconds after the newest
// one arrived, and for as long as the line is open.
//
// Start: none. Stop: none. No registers are hooked. State: the line's text,
// status and flags and the newest message's id and arrival time, process-wide
// (chat_line.cpp); main thread only. The declarations the menu calls are in
// menu_services.h (chat_input_open, chat_open, chat_key_message,
// chat_overlay_draw).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/lobby/lobby_client.h"
#include "hosting/types.h"

constexpr std::size_t kChatTextLimit = 200;
constexpr std::uint64_t kChatShowMs = 9000;

// The box for a view at a time (milliseconds), into a picture of
// width x height pixels whose rows lie PICTURE_STRIDE apart.
void chat_overlay_draw_view(u32* picture, int width, int height, const LobbyView& view, std::uint64_t now_ms);
// The box's text lines for a view, as drawn (n characters per line).
std::vector<std::string> chat_overlay_lines(const LobbyView& view, int chars_per_line);
// The typed text and the status notice.
const std::string& chat_text();
const std::string& chat_status();
// Test hook: the line closed and empty, no newest message remembered.
void chat_reset_for_test();
