// The alternate picture a scene run presents.
#include "host/frame/present/picture_hand_off.h"

namespace {
void* g_alternate = nullptr;
}  // namespace

void* picture_alternate_set(void* picture) {
    void* previous = g_alternate;
    g_alternate = picture;
    return previous;
}
const AlternatePicture* picture_alternate() { return static_cast<const AlternatePicture*>(g_alternate); }
