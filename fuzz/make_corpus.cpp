// Writes the fuzz targets' seed corpora: make_fuzz_corpus OUT writes OUT/<target>/<seed>.
// The seeds are small real inputs, one per feature worth starting from.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FuzzGame.h"

namespace fs = std::filesystem;

namespace {

using Seeds = std::vector<std::pair<std::string, std::string>>;

// Seeds for fuzz_stage, each a whole stage file: the player alone; handlers and an event call;
// bitmap names that cannot be read as pictures; events that call themselves or each other;
// handlers that replace or release handlers; odd syntax (CRLF ends, quoted and padded fields, "="
// and "$"/"x" numbers, 32-bit edges, names differing only in case, non-ASCII bytes); and every
// movement type.
const Seeds kStages = {
    {"minimal.dat", "/Chr Player\nImage,a.bmp,16,16\nPos,10,10\n"},
    {"scene.dat",
     "/Start\nData,map.bmp\nBack,b.bmp\n"
     "/Chr Player\nImage,a.bmp,16,16\nHotPt,0,1\nRadius,6\nPos,20,20\nMotion,0,1,2\n"
     "OnShift,\"Length,12\",Hop\nOnNoShift,\"Length,8\"\n"
     "/Chr Dog\nImage,c.bmp,8,6\nRadius,5\nType,Fall\nLength,3\nMotion,1,0\nPos,24,18\n"
     "OnTouch,Hop,\"C,-1\"\nOnEnd,\"Dr,1\"\nOnOut,\"Pos,24,0\"\nIn,0,0,80,40\n"
     "/Evt Hop\nPos,30,30\nDr,2\n"},
    {"broken.dat",
     "/Start\nData,broken.bmp\nBack,empty.bmp\nData,huge.bmp\nBack,dir.bmp\nData,missing.bmp\n"
     "/Chr A\nImage,broken.bmp,8,8\nPos,1,1\n/Chr B\nImage,empty.bmp,8,8\nPos,2,2\n"
     "/Chr C\nImage,huge.bmp,4,4\n/Chr D\nImage,a.bmp,0,4\nImage,a.bmp,100,100\nPos,3,3\n"},
    {"recursion.dat", "/Evt Loop\nLoop\n/Evt Ping\nPong\n/Evt Pong\nPing\n/Start\nPing\nLoop\n"},
    {"handlers.dat",
     "/Start\nData,map.bmp\n/Chr Player\nType,Random\nMotion,0,1\nOnEnd,Swap\n"
     "/Chr Leaf\nImage,b.bmp,10,10\nType,Fall\nLength,20\nPos,5,0\nOnOut,\"Pos,5,0\",Again\n"
     "/Evt Swap\nOnEnd,\"OnEnd\"\nC,0\n/Evt Again\nLeaf.C,-1\nOnOut\n"},
    {"syntax.dat",
     "Title line before any block\r\n/*Notes\r\nnothing here runs\r\n/Chr  Player \r\n"
     "  Image , \"a.bmp\" , 8 , 8\r\nPos=$10,x0C\r\nLength=0X7fffffff\r\nHotPt,-1,-2147483648\r\n"
     "Motion,,1,\"2\"\"\",+3\r\n/Chr Cat\nImage,A.BMP,16,8\nPos,1,1\nDr,-3\n/Chr cat\n"
     "Player.Pos,4,4\nCAT.C,5\n/\nLength,2\n/Chr Player\nRadius,3\n\x82\x60\x82\x81\n"},
    {"types.dat",
     "/Start\nData,a.bmp\n/Chr Player\nImage,a.bmp,4,4\nPos,8,8\n"
     "/Chr H\nImage,a.bmp,4,4\nType,Horz\nPos,1,1\n/Chr V\nImage,a.bmp,4,4\nType,Vert\nPos,2,2\n"
     "/Chr S\nImage,a.bmp,4,4\nType,Stop\nPos,3,3\n/Chr K\nType,Key\nPos,4,4\n/Evt E\nHide\n"},
};

// Seeds for fuzz_script, which takes its whole input as one script line, so none of them ends in a
// line break.
const Seeds kScripts = {
    {"pos.txt", "Pos,10,20"},
    {"image.txt", "Image,\"c.bmp\",4,3"},
    {"prefix.txt", "Dog.Pos=$10,x20"},
    {"motion.txt", "Motion,0,1,2,3,-1,0x7fffffff"},
    {"handler.txt", "OnTouch,\"Pos,1,1\",Hop,\"Dog.OnOut\""},
    {"release.txt", "Dog.OnEnd"},
    {"loop.txt", "Loop"},
    {"twice.txt", "Twice"},
    {"type.txt", "Cat.Type,Random"},
    {"in.txt", "In 0 0 10 10"},
    {"back.txt", "Back,broken.bmp"},
    {"data.txt", "Data,map.bmp"},
    {"length.txt", "Length=12"},
    {"numbers.txt", "HotPt, -1 ,\"2\""},
    {"c.txt", "C,-2147483648"},
    {"swap.txt", "Cat.OnEnd,Swap"},
    {"shift.txt", "OnShift,Twice,\"Image,b.bmp,1,1\""},
};

// Red, blue and yellow in turn; a 1-bit picture holds only red and yellow.
std::vector<TColor> Few(int w, int h, int bits) {
    // A 1-bit picture's palette has two entries, so it cycles two colours; every other depth
    // cycles three.
    const int colours = bits == 1 ? 2 : 3;
    const TColor pick[] = {clRed, clYellow, clBlue};
    std::vector<TColor> px;
    // For 7 x 5 at 8 bits, pixel 34 gets pick[34 % 3], yellow.
    for (int i = 0; i < w * h; ++i) px.push_back(pick[i % colours]);
    return px;
}

// Each seed is a 7 x 5 picture that changes BmpOptions as constructed in one way, so each reaches
// one decoding path; bits24.bmp keeps the options as they are.
Seeds Bitmaps() {
    Seeds out;
    const auto add = [&](const std::string& name, auto tweak) {
        BmpOptions opt;
        tweak(opt);
        // The tweak runs before Few, so Few sees the bit depth the seed will be written with.
        out.emplace_back(name, MakeBmp(7, 5, Few(7, 5, opt.bits), opt));
    };
    add("bits1.bmp", [](BmpOptions& o) { o.bits = 1; });
    add("bits4.bmp", [](BmpOptions& o) { o.bits = 4; });
    add("bits8.bmp", [](BmpOptions& o) { o.bits = 8; });
    add("rle4.bmp", [](BmpOptions& o) { o.bits = 4; o.rle = true; });
    add("rle8.bmp", [](BmpOptions& o) { o.bits = 8; o.rle = true; });
    add("bits16.bmp", [](BmpOptions& o) { o.bits = 16; });
    add("bits24.bmp", [](BmpOptions&) {});
    add("bits32.bmp", [](BmpOptions& o) { o.bits = 32; });
    add("alpha32.bmp", [](BmpOptions& o) { o.bits = 32; o.alphaMask = true; o.alpha = 0x80; });
    add("topdown.bmp", [](BmpOptions& o) { o.topDown = true; });
    // Header sizes 12, 64, 108 and 124 are the BMP core, OS/2, V4 and V5 headers.
    add("core.bmp", [](BmpOptions& o) { o.headerSize = 12; o.bits = 8; });
    add("os2.bmp", [](BmpOptions& o) { o.headerSize = 64; });
    add("v4.bmp", [](BmpOptions& o) { o.headerSize = 108; o.bits = 16; });
    add("v5.bmp", [](BmpOptions& o) { o.headerSize = 124; o.bits = 32; o.alphaMask = true; });
    // The "stage_" prefix keeps the fixture pictures from colliding with the names above.
    for (const auto& [name, bytes] : fuzzgame::StageBitmaps())
        if (name != "a.bmp" && name != "map.bmp") out.emplace_back("stage_" + name, bytes);
    return out;
}

// Seeds for fuzz_input: lines of a tick, an event and its arguments, with comments, blank lines,
// tabs, signs, CRLF, a tick past 32 bits and ticks that go back.
const Seeds kInputs = {
    {"keys.txt", "0 keydown Right\n3 keyup Right\n4 keydown Shift\n4 keydown 37\n9 keyup Shift\n"},
    {"clicks.txt", "# probes\n\n1 click 100 20\n2 click -5 +7 right\n2 click 0 0 middle\n5 menu\r\n"},
    {"codes.txt", "0 keydown 65\n0\tkeyup\t65535\n+7 keydown Up\n100000 keyup Down"},
    {"bad.txt", "2 keydown Left\n1 keyup Left\n"},
};

void WriteAll(const fs::path& dir, const Seeds& seeds) {
    fs::create_directories(dir);
    // Each seed becomes one file named after it in its target's folder.
    for (const auto& [name, bytes] : seeds) WriteFile(dir / name, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the output folder; anything else exits 2 without writing.
    if (argc != 2) return 2;
    const fs::path out(argv[1]);
    WriteAll(out / "fuzz_stage", kStages);
    // Overwriting lets the tool run again into the same folder; without it copy_file throws when
    // demo.dat already exists.
    fs::copy_file(fs::path(QUENWICK_SOURCE_DIR) / "examples/stage4/Stage4.dat", out / "fuzz_stage/demo.dat",
                  fs::copy_options::overwrite_existing);
    WriteAll(out / "fuzz_script", kScripts);
    WriteAll(out / "fuzz_bmp", Bitmaps());
    WriteAll(out / "fuzz_input", kInputs);
    return 0;
}
