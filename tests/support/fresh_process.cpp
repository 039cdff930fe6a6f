/*
 * Points a stream's descriptor at a temporary file and puts the saved one back on destruction.
 */
#include "tests/support/fresh_process.h"

#include <unistd.h>

StreamCapture::StreamCapture(std::FILE* stream) : stream_(stream) {
    std::fflush(stream_);
    file_ = std::tmpfile();
    saved_ = dup(fileno(stream_));
    dup2(fileno(file_), fileno(stream_));
}

StreamCapture::~StreamCapture() {
    std::fflush(stream_);
    dup2(saved_, fileno(stream_));
    close(saved_);
    std::fclose(file_);
}

std::string StreamCapture::text() {
    std::fflush(stream_);
    std::string out;
    std::rewind(file_);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
    // The stream shares this file offset through dup2, so later writes must continue at the end.
    std::fseek(file_, 0, SEEK_END);
    return out;
}
