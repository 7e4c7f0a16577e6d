// ferrow-explain: where an instance is read from, and how it is read again.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>

#include "ferrow.h"
#include "quote.h"

namespace ferrow::explain {

// The input of one instance, for every mode alike: read once through
// stream(), then read again through again() for the records' places and
// texts as written. A named file is opened anew; standard input is read
// again in place when it is a regular file, or else from a copy kept as it
// is read (a spool), when `keep_copy` asks for one. A pipe given by name
// (as from process substitution) cannot be read again.
class input_source {
public:
    // `file` is a path, or "-" for `in`, whose descriptor is `in_fd` (-1
    // when `in` reads no descriptor, as in the tests).
    input_source(const std::string& file, std::istream& in, int in_fd, bool keep_copy);
    ~input_source();
    input_source(const input_source&) = delete;
    input_source& operator=(const input_source&) = delete;

    // The stream to read the instance from; null when the file cannot be
    // opened, and then the failure says why.
    std::streambuf* stream() { return stream_; }
    const outcome& failure() const { return failure_; }

    // Whether the input can be read again, known before it is read.
    bool again_possible() const { return again_possible_; }
    // The input as a regular file open for reading, the instance from its
    // offset on, before it is read: for reading it in two halves at once.
    // -1 when it is no regular file, or copied. The descriptor stays the
    // input's, the one again() gives.
    int file();
    // Whether it is read again from the copy of standard input.
    bool copied() const { return copy_ != nullptr; }

    // The input open for reading again, once it was read; the instance
    // begins at start() in it. -1 when it cannot be read again (a named file
    // that no longer opens, a copy not whole), and then why_not() says why.
    // The descriptor stays the input's.
    int again();
    std::int64_t start() const { return start_; }
    std::string why_not() const { return why_not_; }

    // Whether the input read again is still the file it was when it was
    // first read: of the same size and time of change. Anything but a
    // regular file counts as unchanged, as only a regular file is read
    // again in place.
    bool unchanged() const;

private:
    std::streambuf* stream_ = nullptr;
    outcome failure_;
    std::ifstream opened_;
    std::unique_ptr<spool> copy_;
    std::string path_;  // a named file, opened again by again()
    bool again_possible_ = false;
    int fd_ = -1;
    bool own_fd_ = false;
    std::int64_t start_ = 0;
    struct stat before_ {};  // the file before it was read
    std::string why_not_;
};

}  // namespace ferrow::explain
