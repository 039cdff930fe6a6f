// Large zeroed blocks that live as long as the process, on the processor's
// large pages where the kernel gives them: the picture and the renderer's
// buffers are walked whole every frame, and on small pages a walk over a few
// megabytes spends much of its time on address-translation misses (more so
// inside a virtual machine, where each miss walks two sets of tables).
//
// A block is never freed. Its address is aligned to the large page; the bytes
// past the asked size up to the end of the mapping are not the caller's
// (AddressSanitizer reports a touch of them).
#pragma once

#include <cstddef>

// A block of `bytes` zero bytes, or null when the system has no memory for it.
void* large_block_zeroed(std::size_t bytes);

