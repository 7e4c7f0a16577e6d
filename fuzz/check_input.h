// What the fuzz target asks of every input, for libFuzzer and for the replay.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// What is wrong with ferrow's handling of input, or nothing.
std::optional<std::string> check_input(std::string_view input);
