// bmp_decode FILE...: each file as the native reader decodes it, one line a file, for the browser
// test that holds the web page's reader to this one:
//   FILE WIDTHxHEIGHT HASH     (HASH: FNV-1a, 32 bits, of the pixels' bytes R, G, B, 255 from the top-left row)
//   FILE refused CHECK CAUSE   (CHECK: the number of the reader's check that refused the file)
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/platform/BmpReader.h"
#include "shell/platform/Errors.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "bmp_decode: cannot read %s\n", argv[i]);
            return 2;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        try {
            const DecodedBmp d = DecodeBmp(bytes.str());
            std::uint32_t hash = 2166136261u;
            for (const std::uint32_t p : d.pixels)
                for (int b = 0; b < 4; ++b) hash = (hash ^ ((p >> (8 * b)) & 0xFFu)) * 16777619u;
            std::printf("%s %dx%d %08x\n", argv[i], d.width, d.height, hash);
        } catch (const EInvalidGraphic& e) {
            std::printf("%s refused %d %s\n", argv[i], static_cast<int>(e.FailedCheck()), e.Cause().c_str());
        }
    }
    return 0;
}
