// A regular file in memory for the tests that read one by descriptor.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

// A regular file in memory holding `bytes`, its offset at `offset`.
class memory_file {
public:
    explicit memory_file(const std::string& bytes, off_t offset = 0) : fd_(memfd_create("ferrow-test", 0)) {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        EXPECT_EQ(lseek(fd_, offset, SEEK_SET), offset);
    }
    ~memory_file() { close(fd_); }
    memory_file(const memory_file&) = delete;
    memory_file& operator=(const memory_file&) = delete;
    int fd() const { return fd_; }

    // What the file holds now, from its start.
    std::string bytes() const {
        std::string all(static_cast<std::size_t>(lseek(fd_, 0, SEEK_END)), '\0');
        EXPECT_EQ(pread(fd_, all.data(), all.size(), 0), static_cast<ssize_t>(all.size()));
        return all;
    }

private:
    int fd_;
};
