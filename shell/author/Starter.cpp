// The starter stage of quenwick --new: a commented Stage4.dat and its three pictures, drawn here
// by code. The authors' guide uses the same pictures in its examples.
#include "shell/author/Starter.h"

#include <cmath>
#include <cstdio>
#include <vector>
#include <system_error>

#include "shell/platform/Bitmap.h"
#include "shell/platform/BmpWriter.h"
#include "shell/platform/Files.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 320;
constexpr int kH = 240;
constexpr int kCell = 32;

// Colours as 0xRRGGBB, the way authors write them, turned into the game's colour values.
TColor Rgb(std::uint32_t rgb) { return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16); }

const TColor kYellow = clYellow;  // transparent in backgrounds and sprites

void Fill(TBitmap& b, int x0, int y0, int x1, int y1, TColor c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) b.SetPixel(x, y, c);
}

void Ellipse(TBitmap& b, int cx, int cy, int rx, int ry, TColor c) {
    for (int y = cy - ry; y <= cy + ry; ++y)
        for (int x = cx - rx; x <= cx + rx; ++x) {
            const double dx = static_cast<double>(x - cx) / rx;
            const double dy = static_cast<double>(y - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) b.SetPixel(x, y, c);
        }
}

// The house, the pond and the tree stand where the map says: the house's walls are blue on the map
// (the player walks behind them), the pond and the trunk are walls.
constexpr int kHouseL = 200, kHouseT = 96, kHouseR = 290, kHouseB = 170;
constexpr int kPondX = 250, kPondY = 208, kPondRx = 34, kPondRy = 16;
constexpr int kTrunkL = 40, kTrunkT = 130, kTrunkR = 52, kTrunkB = 160;

TBitmap Background() {
    TBitmap b(kW, kH);
    for (int y = 0; y < kH; ++y) {
        const TColor c = y < 60 ? Rgb(0x8CC8F0 + static_cast<std::uint32_t>(y / 6) * 0x010100)
                                : ((y / 6) % 2 == 0 ? Rgb(0x6CB44C) : Rgb(0x64AC46));
        Fill(b, 0, y, kW, y + 1, c);
    }
    Ellipse(b, 60, 66, 80, 14, Rgb(0x5CA040));  // a hill on the horizon
    Ellipse(b, 270, 30, 12, 12, Rgb(0xFFE070));  // the sun
    // The house: walls, roof, a window and a door that are holes (yellow) in the picture.
    Fill(b, kHouseL, kHouseT, kHouseR, kHouseB, Rgb(0xF0E4C8));
    for (int y = 64; y < kHouseT; ++y) {
        const int half = (y - 64) * 55 / 32;
        Fill(b, (kHouseL + kHouseR) / 2 - half, y, (kHouseL + kHouseR) / 2 + half, y + 1, Rgb(0xB04A30));
    }
    Fill(b, 210, 112, 230, 130, kYellow);  // the window
    Fill(b, 238, 128, 256, kHouseB, kYellow);  // the door
    // The pond and the tree.
    Ellipse(b, kPondX, kPondY, kPondRx, kPondRy, Rgb(0x3C78C8));
    Ellipse(b, kPondX - 8, kPondY - 4, kPondRx - 14, kPondRy - 7, Rgb(0x5A96E0));
    Fill(b, kTrunkL, kTrunkT, kTrunkR, kTrunkB, Rgb(0x7A5030));
    Ellipse(b, (kTrunkL + kTrunkR) / 2, kTrunkT - 14, 26, 22, Rgb(0x3C8C3C));
    // Flowers.
    for (int i = 0; i < 24; ++i) {
        const int x = (i * 53) % kW, y = 96 + (i * 37) % (kH - 100);
        if (x >= kHouseL - 4 && x < kHouseR + 4 && y < kHouseB + 4) continue;
        Fill(b, x, y, x + 3, y + 3, i % 3 == 0 ? Rgb(0xF05050) : i % 3 == 1 ? Rgb(0xFFFFFF) : Rgb(0xF0A0E0));
    }
    return b;
}

TBitmap Map() {
    TBitmap m(kW, kH);
    Fill(m, 0, 0, kW, kH, clRed);                                 // walk
    Fill(m, kHouseL, kHouseT, kHouseR, kHouseB, clBlue);          // walk, drawn behind the house
    Ellipse(m, kPondX, kPondY, kPondRx, kPondRy, Rgb(0x008000));  // walls: the pond ...
    Fill(m, kTrunkL, kTrunkT, kTrunkR, kTrunkB, Rgb(0x008000));   // ... and the tree's trunk
    return m;
}

// Three frames of a walk, facing right in row 0 and left in row 1.
TBitmap Hero() {
    TBitmap s(kCell * 3, kCell * 2);
    Fill(s, 0, 0, s.Width(), s.Height(), kYellow);
    for (int row = 0; row < 2; ++row)
        for (int frame = 0; frame < 3; ++frame) {
            const int x = frame * kCell, y = row * kCell;
            const int facing = row == 0 ? 1 : -1;
            Fill(s, x + 11, y + 14, x + 21, y + 25, Rgb(0x3050B0));  // shirt
            Ellipse(s, x + 16, y + 8, 7, 7, Rgb(0xF4C8A0));         // head
            Fill(s, x + 9, y + 1, x + 23, y + 4, Rgb(0xE8C040));     // hat
            s.SetPixel(x + 16 + 3 * facing, y + 8, Rgb(0x202020));   // the eye, on the side it faces
            const int stride = frame == 1 ? 3 : frame == 2 ? -3 : 0;
            Fill(s, x + 12 + stride, y + 25, x + 15 + stride, y + 32, Rgb(0x503020));  // legs
            Fill(s, x + 17 - stride, y + 25, x + 20 - stride, y + 32, Rgb(0x503020));
        }
    return s;
}

constexpr const char* kStage =
    "My first stage, written by quenwick --new. Lines before the first tag line are not read, so they\r\n"
    "are a good place for notes. Play it with: quenwick FOLDER (the folder of this file).\r\n"
    "/* How this file is built\r\n"
    "A line that begins with a slash opens a block, and the lines after it belong to that block.\r\n"
    "A definition begins with /Chr NAME: its lines run once, while the stage loads, on the character\r\n"
    "NAME. A callable block begins with /Evt NAME: its lines run whenever a line names the block.\r\n"
    "The Start block runs last. A block that begins with /* is skipped, like this one: use it for notes\r\n"
    "(and never begin a line of a note with a slash).\r\n"
    "The pictures: back.bmp is what you see; map.bmp is never shown and says where the player may\r\n"
    "walk (red: walk; blue: walk, drawn behind the scenery; any other colour: a wall); hero.bmp holds\r\n"
    "the sprites in cells of 32 x 32, one column a frame of the walk, one row a direction.\r\n"
    "/Chr Player\r\n"
    "Image,hero.bmp,32,32\r\n"
    "HotPt,0,1\r\n"
    "Pos,60,200\r\n"
    "Motion,0,1,0,2\r\n"
    "Radius,8\r\n"
    "OnShift,\"Length,12\"\r\n"
    "OnNoShift,\"Length,8\"\r\n"
    "/* The player: the arrow keys walk it; Shift held makes it run. HotPt,0,1 puts its position at\r\n"
    "its feet; Motion lists the frames it shows while it walks; Radius lets it touch others. Walk\r\n"
    "behind the house: there the map is blue, and the player shows only through the door and the\r\n"
    "window, which are holes (pure yellow) in the background.\r\n"
    "/Chr Friend\r\n"
    "Image,hero.bmp,32,32\r\n"
    "HotPt,0,1\r\n"
    "Dr,1\r\n"
    "Radius,8\r\n"
    "Pos,150,150\r\n"
    "OnTouch,Hop\r\n"
    "/* Friend faces left (Dr,1: the second row of hero.bmp) and, when the player touches it, runs\r\n"
    "the block Hop with itself as the target: it hops away, and its next touch hops it back.\r\n"
    "/Evt Hop\r\n"
    "Pos,110,90\r\n"
    "OnTouch,HopBack\r\n"
    "/Evt HopBack\r\n"
    "Pos,150,150\r\n"
    "OnTouch,Hop\r\n"
    "/Start\r\n"
    "Back,back.bmp\r\n"
    "Data,map.bmp\r\n";

}  // namespace

std::vector<std::pair<std::string, std::string>> StarterFiles() {
    return {
        {"Stage4.dat", kStage},
        {"back.bmp", EncodeBmp(Background())},
        {"map.bmp", EncodeBmp(Map())},
        {"hero.bmp", EncodeBmp(Hero())},
    };
}

int WriteStarterStage(const fs::path& dir) {
    const auto fail = [](const std::string& message) {
        std::fprintf(stderr, "quenwick: %s\n", message.c_str());
        return 2;
    };
    std::error_code ec;
    if (fs::exists(dir, ec)) {
        if (!fs::is_directory(dir, ec)) return fail(dir.string() + " exists and is not a folder");
        if (!fs::is_empty(dir, ec)) return fail(dir.string() + " is not empty: name a new or an empty folder");
    }
    MadeFolders made;
    if (const auto error = made.Make(dir)) return fail("cannot make " + *error);
    // All the files or none: a failure takes back what was written, and the folders made for it.
    std::vector<fs::path> written;
    for (const auto& [name, bytes] : StarterFiles()) {
        if (const auto error = WriteWholeFile(dir / name, bytes)) {
            for (const fs::path& file : written) fs::remove(file, ec);
            made.Remove();
            return fail("cannot write " + (dir / name).string() + ": " + *error);
        }
        written.push_back(dir / name);
    }
    std::printf("quenwick: a new stage in %s; play it with: quenwick %s\n", dir.string().c_str(), dir.string().c_str());
    return 0;
}
