// ferrow: a stream buffer over a stretch of a file, read by offset.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <streambuf>

#include <sys/stat.h>

namespace ferrow {

// Bytes [from, to) of the regular file open as fd, read with pread(2): the
// file's offset never moves, so that several views read one file at once.
// Offers at most `most` bytes at a time, which caps the reader's block.
// Ends early, as if the stretch ended, once `stop` is set. A failed read
// throws, leaving errno as read(2) left it. Tells where it stands in the
// file (seekoff(0, cur)), so that a reader can place its block to suit;
// it moves nowhere else.
class file_view : public std::streambuf {
public:
    file_view(int fd, std::int64_t from, std::int64_t to, std::size_t most,
              const std::atomic<bool>* stop = nullptr)
        : fd_(fd), at_(from), to_(to), most_(most), stop_(stop) {}

protected:
    std::streamsize showmanyc() override;
    int_type underflow() override;
    std::streamsize xsgetn(char* s, std::streamsize n) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;

private:
    // Reads up to n bytes at the view's place into s and moves past them;
    // 0 at the end.
    std::streamsize take(char* s, std::streamsize n);
    std::int64_t left() const;

    int fd_;
    std::int64_t at_, to_;
    std::size_t most_;
    const std::atomic<bool>* stop_;
    char one_ = 0;  // the byte underflow() reads ahead
};

// What the regular file open as fd holds from its offset on: bytes
// [from, to), none when its offset lies past its end. Nothing when fd is anything else or cannot be asked.
struct file_stretch {
    std::int64_t from = 0, to = 0;
};
std::optional<file_stretch> regular_stretch(int fd);

// fstat(2) of fd, asked through an empty path on the caller's stack: true
// when it could be asked.
bool stat_of(int fd, struct stat& st);

}  // namespace ferrow
