// ferrow-explain: the input of one instance, opened, copied when it cannot
// be read twice, and opened again (see input.h).
#include "input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>

#include "file_view.h"

namespace ferrow::explain {

input_source::input_source(const std::string& file, std::istream& in, int in_fd, bool keep_copy) {
    if (file == "-") {
        struct stat st {};
        const bool regular = in_fd >= 0 && stat_of(in_fd, st) && S_ISREG(st.st_mode);
        // The instance starts where the descriptor stands now, which need not be 0: if 100 bytes
        // were already consumed, start_ becomes 100. This must be taken before stream_ is read,
        // since reading moves the offset.
        const off_t at = regular ? lseek(in_fd, 0, SEEK_CUR) : -1;
        if (at >= 0) {
            stream_ = in.rdbuf();
            again_possible_ = true;
            fd_ = in_fd;
            start_ = at;
            before_ = st;
        } else if (keep_copy) {
            copy_ = std::make_unique<spool>(*in.rdbuf());
            stream_ = copy_.get();
            again_possible_ = copy_->fd() >= 0;
            // Set ahead of time, because a failed write to the copy shows only once the stream has
            // been read, when done() returns false.
            why_not_ = "write error: the copy of standard input kept to read it again";
        } else {
            stream_ = in.rdbuf();
        }
        return;
    }
    opened_.open(file, std::ios::binary);
    if (!opened_) {
        failure_ = {exit_system, false, std::strerror(errno)};
        return;
    }
    stream_ = opened_.rdbuf();
    path_ = file;
    again_possible_ = stat(file.c_str(), &before_) == 0 && S_ISREG(before_.st_mode);
}

input_source::~input_source() {
    // Only a descriptor that again() opened is closed here; in_fd stays the caller's.
    if (own_fd_)
        close(fd_);
}

int input_source::file() {
    // A copy fills only as stream_ is read, so it has nothing to offer beforehand.
    if (copy_ != nullptr || !again_possible_)
        return -1;
    return again();
}

int input_source::again() {
    if (copy_ != nullptr)
        return copy_->done() ? copy_->fd() : -1;
    // Opened at most once: later calls return the same descriptor, and a failure recorded in
    // why_not_ stops another try.
    if (!path_.empty() && fd_ < 0 && why_not_.empty()) {
        fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        own_fd_ = fd_ >= 0;
        if (fd_ < 0)
            why_not_ = std::string("read error: ") + std::strerror(errno);
    }
    return fd_;
}

bool input_source::unchanged() const {
    struct stat now {};
    // before_ stays zeroed for copied input, so that counts as unchanged. Device and inode catch a
    // path that now names another file.
    return !S_ISREG(before_.st_mode) ||
           (stat_of(fd_, now) && now.st_dev == before_.st_dev && now.st_ino == before_.st_ino &&
            now.st_size == before_.st_size && now.st_mtim.tv_sec == before_.st_mtim.tv_sec &&
            now.st_mtim.tv_nsec == before_.st_mtim.tv_nsec);
}

}  // namespace ferrow::explain
