// The front end's hold on the lobby's start plan: the plan a poll brought is
// checked again, field by field, as input that came from another machine,
// and kept for the boot code, which reads it with lobby_session()
// (host/startup/session_services.h).
//
// State: the held session and the last refused plan (lobby_hand_off.cpp);
// main thread only.
#pragma once

#include <string>

#include "frontend/lobby/lobby_client.h"

// The boot code's session record (host/startup/session.h).
struct LobbySession;

// The plan as the boot code reads it. Throws LobbyError with the first fault.
LobbySession lobby_session_from_plan(const SessionPlan& plan);
// Holds the plan for the boot: true when it passed. A refused plan is not
// held; its text goes to *why and, once per plan, to one
// "[coop-menu] session plan refused: %s" line.
bool frontend_hold_session(const SessionPlan& plan, std::string* why);
// Forgets the held session (a test's fresh start).
void frontend_session_reset_for_test();
