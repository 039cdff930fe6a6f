// The quit message of the main thread's message queue. Posting it from inside a
// frame (a soft reset, a return to the title, the end of a versus match, a
// closed window) lets that frame complete; the next pass's message pump takes
// it and the frame loop returns 0.
#pragma once

// Posts the quit message; more posts before it is taken are one message.
void post_quit_message();
// The message pump of one pass: dispatches the window layer's waiting events
// and takes the quit message; true when it was there.
bool message_pump();
// The message pump inside the game's own waits in a session: a quit message
// (a closed window among them) ends the process with code 0 at once.
void wait_message_pump();
