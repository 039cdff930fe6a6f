#include "tests/support/fresh_process.h"

#include <unistd.h>

StderrCapture::StderrCapture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = dup(fileno(stderr));
    dup2(fileno(file_), fileno(stderr));
}

StderrCapture::~StderrCapture() {
    std::fflush(stderr);
    dup2(saved_, fileno(stderr));
    close(saved_);
    std::fclose(file_);
}

std::string StderrCapture::text() {
    std::fflush(stderr);
    std::string out;
    std::rewind(file_);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
    std::fseek(file_, 0, SEEK_END);
    return out;
}
