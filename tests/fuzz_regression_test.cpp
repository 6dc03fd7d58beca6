// Inputs that the fuzz targets (fuzz/) found to break a limit, each kept as its exact bytes:
// the engine must end them with a clear error box, never a crash or a hang.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/TestStage.h"

namespace {

// Twelve event blocks, each calling the next four times: 4^11 calls of the last one, beyond the
// work a run may do (set small here), though the nesting never passes twelve.
constexpr char kFanOut[] =
    "/Evt A\nB\nB\nB\nB\n/Evt B\nC\nC\nC\nC\n/Evt C\nD\nD\nD\nD\n/Evt D\nE\nE\nE\nE\n"
    "/Evt E\nF\nF\nF\nF\n/Evt F\nG\nG\nG\nG\n/Evt G\nH\nH\nH\nH\n/Evt H\nI\nI\nI\nI\n"
    "/Evt I\nJ\nJ\nJ\nJ\n/Evt J\nK\nK\nK\nK\n/Evt K\nL\nL\nL\nL\n/Evt L\nPos,1,1\n";

const std::string kRunTooLong = "ｽｸﾘﾌﾟﾄの実行が長すぎます.";
constexpr std::int64_t kSmallWorkLimit = 1'000'000;

struct StageCase {
    const char* name;
    std::string stage;
    int ticks;                             // periods played after the show
    std::vector<std::string> showErrors;   // error boxes of the show
    std::vector<std::string> tickErrors;   // error boxes of the ticks
};

TEST(FuzzRegressionTest, StagesEndInAnErrorBox) {
    const StageCase cases[] = {
        {"block calls that fan out while the player is defined",
         std::string("/Chr Player\nA\n") + kFanOut, 0, {kRunTooLong}, {}},
        {"block calls that fan out in a handler, every tick",
         std::string("/Chr Player\nType,Stop\nMotion,0\nOnEnd,A\n") + kFanOut, 2, {},
         {kRunTooLong, kRunTooLong}},
        {"a chain of blocks that each load a 256 x 256 bitmap twice, 2^12 loads in one run",
         "/Chr Player\nA\n/Evt A\nB\nB\n/Evt B\nC\nC\n/Evt C\nD\nD\n/Evt D\nE\nE\n/Evt E\nF\nF\n"
         "/Evt F\nG\nG\n/Evt G\nH\nH\n/Evt H\nI\nI\n/Evt I\nJ\nJ\n/Evt J\nK\nK\n/Evt K\nL\nL\n"
         "/Evt L\nData,map.bmp\nData,map.bmp\n",
         0, {kRunTooLong}, {}},
        {"a block that calls itself still meets the depth bound first",
         "/Chr Player\nA\n/Evt A\nA\n", 0, {"ﾌﾞﾛｯｸ A の呼び出しが 1000 段を超えました."}, {}},
    };
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.WriteStage(c.stage);
        dir.WriteSolidBmp("map.bmp", 256, 256, clRed);
        TestGame game;
        game.F().CallWorkLimit = kSmallWorkLimit;
        game.Show();
        EXPECT_EQ(game.errors, c.showErrors);
        game.errors.clear();
        for (int t = 0; t < c.ticks; ++t) game.Tick();
        EXPECT_EQ(game.errors, c.tickErrors);
    }
}

}  // namespace
