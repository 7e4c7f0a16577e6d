// ferrow_fuzz_replay: runs the fuzz target's checks on saved inputs, so that
// any compiler can re-run the corpus and every input that once failed.
//
//   ferrow_fuzz_replay PATH...   (files, or folders of files)
//
// Names every input that fails and why; exits 1 when any failed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "check_input.h"

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& entry : std::filesystem::directory_iterator(p))
                if (entry.is_regular_file() && entry.path().filename() != ".keep")
                    files.push_back(entry.path());
        } else {
            files.push_back(p);
        }
    }
    std::sort(files.begin(), files.end());
    std::size_t failed = 0;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "ferrow_fuzz_replay: cannot read %s\n", f.c_str());
            return 2;
        }
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (auto wrong = check_input(bytes)) {
            std::printf("FAIL %s: %s\n", f.c_str(), wrong->c_str());
            ++failed;
        }
    }
    std::printf("replayed %zu inputs: %zu passed, %zu failed\n", files.size(), files.size() - failed, failed);
    return failed == 0 ? 0 : 1;
}
