// The system's requests to end the process (a terminate or an interrupt
// signal). The first one is only noted, for the message pumps to take as the
// quit message; a second one ends the process at once.
#pragma once

// Installs the handlers; later calls do nothing.
void terminate_signals_install();
// True once a request to end the process has arrived.
bool terminate_requested();
