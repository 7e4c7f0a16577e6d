// ferrow: a stream buffer over a stretch of a file, read by offset.
#include "file_view.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace ferrow {

std::int64_t file_view::left() const {
    if (stop_ != nullptr && stop_->load(std::memory_order_relaxed))
        return 0;
    return to_ - at_;
}

std::streamsize file_view::showmanyc() {
    const std::int64_t n = left();
    return n > 0 ? static_cast<std::streamsize>(std::min<std::int64_t>(n, static_cast<std::int64_t>(most_))) : -1;
}

std::streamsize file_view::take(char* s, std::streamsize n) {
    n = static_cast<std::streamsize>(std::min<std::int64_t>(n, left()));
    std::streamsize got = 0;
    while (got < n) {
        const ssize_t r = pread(fd_, s + got, static_cast<std::size_t>(n - got), at_);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            throw std::system_error(errno, std::generic_category(), "read");
        if (r == 0) {
            // The file is shorter than it was: it ends here.
            to_ = at_;
            break;
        }
        got += r;
        at_ += r;
    }
    return got;
}

file_view::int_type file_view::underflow() {
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (take(&one_, 1) != 1)
        return traits_type::eof();
    setg(&one_, &one_, &one_ + 1);
    return traits_type::to_int_type(one_);
}

std::streamsize file_view::xsgetn(char* s, std::streamsize n) {
    std::streamsize got = 0;
    if (gptr() < egptr() && n > 0) {
        *s = *gptr();
        gbump(1);
        got = 1;
    }
    return got + take(s + got, n - got);
}

bool stat_of(int fd, struct stat& st) {
    // fstat(3) asks the kernel about the path "" beside fd, and the kernel
    // reads that string from the C library's constants: a page fault and
    // 64 KiB of them made resident for one byte. The empty path read from
    // this stack page costs nothing.
    const char here[1] = {};
    return fstatat(fd, here, &st, AT_EMPTY_PATH) == 0;
}

std::optional<file_stretch> regular_stretch(int fd) {
    struct stat st;
    if (!stat_of(fd, st) || !S_ISREG(st.st_mode))
        return std::nullopt;
    const off_t from = lseek(fd, 0, SEEK_CUR);
    if (from < 0)
        return std::nullopt;
    return file_stretch{from, st.st_size};
}

file_view::pos_type file_view::seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) {
    if (off != 0 || dir != std::ios_base::cur || (which & std::ios_base::in) == 0)
        return pos_type(off_type(-1));
    return pos_type(at_ - (egptr() - gptr()));
}

}  // namespace ferrow
