// JPEG decoding through libjpeg-turbo. The library reports a fatal error by
// calling back; the callback jumps back to the one frame that started the
// work, which holds nothing that needs destroying.
#include "render/picture/jpeg_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

struct JpegErrors {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void on_error(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (damaged entropy data the library mends) are not printed.
void on_message(j_common_ptr, int) {}

// What one pass over the picture found: null on success, else the library's
// message in `errors`.
struct JpegJob {
    const u8* bytes;
    std::size_t size;
    std::size_t work_bytes;
    bool decode;  // false: the headers only
    void* (*allocate)(std::size_t);
    int width, height;
    u8* pixels;
    const char* failure;  // a fixed text of this file's own
    JpegErrors errors;
};

// Only trivially destructible state lives here: the error callback may jump
// out of any call below.
bool run(JpegJob* job) {
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&job->errors.mgr);
    job->errors.mgr.error_exit = on_error;
    job->errors.mgr.emit_message = on_message;
    job->errors.message[0] = 0;
    u8* volatile pixels = nullptr;
    if (setjmp(job->errors.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(pixels);
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = static_cast<long>(job->work_bytes);
    jpeg_mem_src(&info, job->bytes, static_cast<unsigned long>(job->size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        job->failure = "it holds no picture";
        jpeg_destroy_decompress(&info);
        return false;
    }
    job->width = static_cast<int>(info.image_width);
    job->height = static_cast<int>(info.image_height);
    if (!job->decode) {
        jpeg_destroy_decompress(&info);
        return true;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    if (info.output_width != info.image_width || info.output_height != info.image_height ||
        info.output_components != 4) {
        job->failure = "it decodes to another shape than its header claims";
        jpeg_destroy_decompress(&info);
        return false;
    }
    const std::size_t row_bytes = std::size_t{info.output_width} * 4;
    pixels = static_cast<u8*>(job->allocate(row_bytes * info.output_height));
    if (!pixels) {
        job->failure = "there is no memory for its pixels";
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + row_bytes * info.output_scanline;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
            job->failure = "its scans end before its last row";
            jpeg_destroy_decompress(&info);
            std::free(pixels);
            return false;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (cmyk) {
        // Inverted CMYK as Adobe writes it: each colour times the black.
        u8* p = pixels;
        for (std::size_t i = 0, n = std::size_t{info.output_width} * info.output_height; i < n; ++i, p += 4) {
            const unsigned k = p[3];
            for (int c = 0; c < 3; ++c) p[c] = static_cast<u8>((p[c] * k + 127) / 255);
            p[3] = 255;
        }
    }
    job->pixels = pixels;
    return true;
}

bool fail(JpegJob& job, std::string* why) {
    if (why) {
        if (job.failure)
            *why = job.failure;
        else
            *why = std::string("it does not decode (") + job.errors.message + ")";
    }
    return false;
}

}  // namespace

bool jpeg_read_size(const u8* bytes, std::size_t size, int* width, int* height, std::string* why) {
    JpegJob job{};
    job.bytes = bytes;
    job.size = size;
    job.work_bytes = std::size_t{16} << 20;
    if (!run(&job)) return fail(job, why);
    *width = job.width;
    *height = job.height;
    return true;
}

u8* jpeg_decode_rgba(const u8* bytes, std::size_t size, std::size_t work_bytes, void* (*allocate)(std::size_t),
                     int* width, int* height, std::string* why) {
    JpegJob job{};
    job.bytes = bytes;
    job.size = size;
    job.work_bytes = work_bytes;
    job.decode = true;
    job.allocate = allocate;
    if (!run(&job)) {
        fail(job, why);
        return nullptr;
    }
    *width = job.width;
    *height = job.height;
    return job.pixels;
}
