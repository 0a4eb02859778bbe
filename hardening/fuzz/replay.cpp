// fuzz_replay CORPUS: runs every committed input of every fuzz target, as
// the target runs it under libFuzzer, but built by the shipped compiler and
// standard library, so each kept input is a regression test there too.
// Each input runs twice: as it is, and with its texts marked for the SQL
// check (hardening/sql_marker.h). Every target must have a folder of inputs
// under CORPUS, named as the target.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_replay CORPUS\n");
        return 2;
    }
    // Absolute, as the targets work in folders of their own.
    const fs::path root = fs::absolute(argv[1]);
    std::size_t inputs = 0;
    for (const auto& target : zpos::fuzz::targets()) {
        const fs::path folder = root / target.name;
        std::error_code ec;
        std::vector<fs::path> files;
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            if (it->is_regular_file()) files.push_back(it->path());
        if (ec || files.empty()) {
            std::fprintf(stderr, "the target %s has no inputs in %s\n", target.name.c_str(), folder.c_str());
            return 1;
        }
        std::sort(files.begin(), files.end());
        for (bool marking : {false, true}) {
            zpos::fuzz::set_marking(marking);
            for (const auto& file : files) {
                std::ifstream in(file, std::ios::binary);
                const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                zpos::fuzz::set_input_name(file.string());
                target.entry(bytes);
            }
        }
        std::printf("%s: %zu inputs replayed\n", target.name.c_str(), files.size());
        inputs += files.size();
    }
    zpos::fuzz::set_input_name({});
    std::printf("%zu inputs of %zu targets replayed\n", inputs, zpos::fuzz::targets().size());
    return 0;
}
