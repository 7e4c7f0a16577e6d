// The instances of examples/, each read from its one home there by the
// tests that use it, rather than copied into them.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

// The text of examples/NAME.txt.
inline std::string example(const std::string& name) {
    const std::string path = std::string(FERROW_EXAMPLES) + "/" + name + ".txt";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
