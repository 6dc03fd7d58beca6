// Writes the table of silence into the authors' guide, between its two marker lines:
// gen_silence_table docs/stage-language.md (run by the build target silence_table).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "shell/author/Silence.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_silence_table GUIDE.md\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return 1;
    const std::string made = WithSilenceTable(guide);
    if (made == guide) return 0;
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << made;
    return out.good() ? 0 : 1;
}
