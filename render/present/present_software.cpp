// The software path: the picture drawn into the window's own surface, the bars
// around it black, stretched nearest (or smoothly), then shown.
#include <SDL.h>
#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "render/present/present.h"

namespace {

void fill(SDL_Surface* s, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    SDL_Rect r{x, y, w, h};
    SDL_FillRect(s, &r, SDL_MapRGB(s->format, 0, 0, 0));
}

// Nearest: destination column c takes source column c x source_w / w (at
// the picture's own width, column c: the row copied whole).
// One row into the window's surface with stores that go past the cache: the
// surface is read next by the display server, not by this process, so
// pulling its lines into this core's cache first only costs time.
void copy_row_streaming(u32* out, const u32* in, int n) {
    int c = 0;
    while (c < n && (reinterpret_cast<std::uintptr_t>(out + c) & 15) != 0) {
        out[c] = in[c];
        ++c;
    }
    for (; c + 16 <= n; c += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + c));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + c + 4));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + c + 8));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + c + 12));
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + c), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + c + 4), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + c + 8), d);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + c + 12), e);
    }
    for (; c < n; ++c) out[c] = in[c];
}

void stretch_nearest(const u32* src, int stride, int sw, int sh, u32* dst, int pitch_px, int w, int h) {
    if (w == sw) {
        for (int r = 0; r < h; ++r)
            copy_row_streaming(dst + static_cast<long long>(r) * pitch_px,
                               src + static_cast<long long>(r) * sh / h * stride, w);
        _mm_sfence();
        return;
    }
    static thread_local std::vector<int> columns;
    columns.resize(static_cast<std::size_t>(w));
    for (int c = 0; c < w; ++c) columns[static_cast<std::size_t>(c)] = static_cast<int>(static_cast<long long>(c) * sw / w);
    const u32* previous_src = nullptr;
    u32* previous_dst = nullptr;
    for (int r = 0; r < h; ++r) {
        const u32* row = src + static_cast<long long>(r) * sh / h * stride;
        u32* out = dst + static_cast<long long>(r) * pitch_px;
        if (row == previous_src) {
            std::memcpy(out, previous_dst, static_cast<std::size_t>(w) * 4);
            continue;
        }
        for (int c = 0; c < w; ++c) out[c] = row[columns[static_cast<std::size_t>(c)]];
        previous_src = row;
        previous_dst = out;
    }
}

// Whether anything shows the window: a hidden one, or one of the drivers
// that stand for no screen (dummy, offscreen), shows nothing, so its surface
// is left as it is.
bool window_shown(SDL_Window* window) {
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

}  // namespace

bool present_software(void* window, const u32* pixels, int stride, int source_w, int source_h, int x, int y, int w,
                      int h, bool smooth) {
    SDL_Window* sw = static_cast<SDL_Window*>(window);
    if (!sw || !pixels || source_w <= 0 || source_h <= 0) return false;
    // Presented to nobody: the picture is not stretched into a surface no
    // screen shows.
    if (!window_shown(sw)) return true;
    // The surface is the server's to read until the last update returns.
    present_update_wait();
    SDL_Surface* s = SDL_GetWindowSurface(sw);
    if (!s) return false;
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    int cw = s->w, ch = s->h;
    // The four bars: above and below across the whole width, left and right
    // beside the rectangle at its height.
    fill(s, 0, 0, cw, y);
    fill(s, 0, y + h, cw, ch - (y + h));
    fill(s, 0, y, x, h);
    fill(s, x + w, y, cw - (x + w), h);
    bool inside = x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= cw && y + h <= ch;
    bool direct = s->format->BytesPerPixel == 4 && s->format->Rmask == 0x00FF0000u &&
                  s->format->Gmask == 0x0000FF00u && s->format->Bmask == 0x000000FFu;
    if (inside && direct && !smooth) {
        u32* dst = reinterpret_cast<u32*>(static_cast<u8*>(s->pixels) + static_cast<long long>(y) * s->pitch) + x;
        stretch_nearest(pixels, stride, source_w, source_h, dst, s->pitch / 4, w, h);
    } else if (inside) {
        // The surface's own format when it has the picture's layout, so the
        // smooth stretch (which wants one format on both sides) can run.
        Uint32 format = direct ? s->format->format : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<u32*>(pixels), source_w, source_h, 32,
                                                              stride * 4, format);
        if (src) {
            SDL_Rect from{0, 0, source_w, source_h}, to{x, y, w, h};
            if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
            SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
            if (!(smooth && direct && SDL_SoftStretchLinear(src, &from, s, &to) == 0)) SDL_BlitScaled(src, &from, s, &to);
            SDL_FreeSurface(src);
            if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return present_update_hand(sw) || SDL_UpdateWindowSurface(sw) == 0;
}

bool present_software_stretch(const u32* pixels, int stride, int source_w, int source_h, u32* dst, int dst_w, int dst_h,
                              bool smooth) {
    if (!pixels || !dst || source_w <= 0 || source_h <= 0 || dst_w <= 0 || dst_h <= 0) return false;
    if (!smooth) {
        stretch_nearest(pixels, stride, source_w, source_h, dst, dst_w, dst_w, dst_h);
        return true;
    }
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<u32*>(pixels), source_w, source_h, 32, stride * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormatFrom(dst, dst_w, dst_h, 32, dst_w * 4, SDL_PIXELFORMAT_ARGB8888);
    bool ok = false;
    if (src && out) {
        SDL_Rect from{0, 0, source_w, source_h}, to{0, 0, dst_w, dst_h};
        ok = SDL_SoftStretchLinear(src, &from, out, &to) == 0;
    }
    if (src) SDL_FreeSurface(src);
    if (out) SDL_FreeSurface(out);
    return ok;
}
