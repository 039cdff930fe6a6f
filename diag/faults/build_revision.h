// The build's revision: the commit of the source folder the program was built
// from ("-dirty" when files differed from it), as the crash dump's "gittip"
// line names it; "unknown" for a build made outside a git checkout. A unit the
// build writes (cmake/Revision.cmake) holds it.
#pragma once

const char* build_revision();
