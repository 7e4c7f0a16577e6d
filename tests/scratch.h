// A test's scratch file, its own to this process and removed when done:
// suites of several build trees may run at once on one machine and share
// the temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

struct scratch {
    const std::string path;
    explicit scratch(const std::string& name)
        : path(::testing::TempDir() + "ferrow-test-" + std::to_string(getpid()) + "-" + name) {}
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;
    ~scratch() { std::remove(path.c_str()); }
};
