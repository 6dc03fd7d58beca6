// Stage loading against the floor of reading the file and splitting it into lines: loading must
// stay linear in the size of the stage. The stage checker against the plain load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <string>

#include "bench/BenchStage.h"
#include "game/StageFile.h"
#include "game/Limits.h"
#include "shell/author/Check.h"
#include "shell/host/Dump.h"
#include "shell/platform/Files.h"

namespace {

// blocks named blocks of three lines each; the Start block calls the last one.
std::string ManyBlocks(int blocks) {
    std::string s;
    s.reserve(static_cast<std::size_t>(blocks) * 48);
    for (int i = 0; i < blocks; ++i) {
        s += "/Evt Block" + std::to_string(i) + "\r\n";
        s += "  Pos,10," + std::to_string(i % 480) + "\r\n  Motion,0,1,2,3\r\n  Length,4\r\n";
    }
    s += "/Start\r\nPlayer.Block" + std::to_string(blocks - 1) + "\r\n";
    return s;
}

// One block of `lines` lines: a definition, every line of which runs, or a callable block that
// is only stored.
std::string OneLongBlock(int lines, bool runs) {
    std::string s = runs ? "/Chr Player\r\n" : "/Evt Big\r\n";
    s.reserve(static_cast<std::size_t>(lines) * 16);
    for (int i = 0; i < lines; ++i) s += "Pos," + std::to_string(i % 640) + ",20\r\n";
    return s;
}

// CPU seconds of this thread: the machine that runs the benchmarks may be busy with other work,
// which stretches the wall-clock times of both sides unevenly.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The floor: reading the file and splitting it into lines (CPU time, as the loads are measured).
double SecondsToReadAndSplit() {
    const double t0 = ThreadSeconds();
    const std::string content = ReadStageFile("Stage4.dat");
    benchmark::DoNotOptimize(SplitStageLines(content).size());
    return ThreadSeconds() - t0;
}

// Each load is paired with a read and split just after it, and the ratio taken pair by pair: the
// machine's speed drifts (other work shares it), and a pair sees the same drift on both sides.
void RunLoad(benchmark::State& state, const std::string& stage) {
    TempDir dir;
    dir.Write("Stage4.dat", stage);
    GameSession game;
    std::vector<double> loads, splits, ratios;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        game.form->LoadStage("Stage4");
        loads.push_back(ThreadSeconds() - t0);
        state.PauseTiming();
        splits.push_back(SecondsToReadAndSplit());
        ratios.push_back(loads.back() / splits.back());
        state.ResumeTiming();
    }
    if (!game.log.errors.empty()) state.SkipWithError("the stage raised an error");
    state.counters["split_ms"] = Median(splits) * 1e3;
    state.counters["load_ms"] = Median(loads) * 1e3;
    state.counters["load_over_split"] = Median(ratios);
}

void BM_LoadBlocks(benchmark::State& state) { RunLoad(state, ManyBlocks(static_cast<int>(state.range(0)))); }
void BM_LoadLongBlock(benchmark::State& state) {
    RunLoad(state, OneLongBlock(static_cast<int>(state.range(0)), true));
}
void BM_LoadLongStoredBlock(benchmark::State& state) {
    RunLoad(state, OneLongBlock(static_cast<int>(state.range(0)), false));
}

// The stage checker against the plain load that the window's show does (a new form, shown):
// the checker loads the same way, then looks once at every line that runs later. Each check is
// paired with a load just after it, the ratio taken pair by pair.
void RunCheck(benchmark::State& state, const std::string& stage, const std::filesystem::path& pictures = {}) {
    TempDir dir;
    dir.Write("Stage4.dat", stage);
    // The stage's pictures beside it: the checker reads them too (sheets, background, map).
    if (!pictures.empty())
        for (const auto& e : std::filesystem::directory_iterator(pictures))
            if (e.path().extension() == ".bmp") std::filesystem::copy_file(e.path(), dir.Path() / e.path().filename());
    std::vector<double> checks, loads, ratios;
    std::size_t found = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        found = CheckStage().size();
        checks.push_back(ThreadSeconds() - t0);
        state.PauseTiming();
        const double t1 = ThreadSeconds();
        {
            GameSession game;
            game.form->FormShow();
        }
        loads.push_back(ThreadSeconds() - t1);
        ratios.push_back(checks.back() / loads.back());
        state.ResumeTiming();
    }
    state.counters["check_cpu_ms"] = Median(checks) * 1e3;
    state.counters["load_cpu_ms"] = Median(loads) * 1e3;
    state.counters["check_over_load"] = Median(ratios);
    state.counters["stage_KB"] = static_cast<double>(stage.size()) / 1e3;
    state.counters["findings"] = static_cast<double>(found);
}

void BM_CheckBlocks(benchmark::State& state) { RunCheck(state, ManyBlocks(static_cast<int>(state.range(0)))); }

// The demo stage with its pictures: what the checker adds to a load of real art.
void BM_CheckDemo(benchmark::State& state) {
    const std::filesystem::path demo = std::filesystem::path(QUENWICK_SOURCE_DIR) / "examples" / "stage4";
    std::ifstream in(demo / "Stage4.dat", std::ios::binary);
    const std::string stage((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RunCheck(state, stage, demo);
}

// Stages of about 112 KB full of words that are neither commands nor blocks, each of which the
// checker tries to match with a block name ("did you mean").
// Long: a block with a name of 100,000 bytes, and 3 lines of 4,000-byte words.
std::string LongUnknownWords() {
    std::string s = "/Evt " + std::string(100000, 'N') + "\nHide\n/Chr Player\nPos,1,1\n";
    for (int i = 0; i < 3; ++i) s += std::string(4000, static_cast<char>('a' + i)) + "\n";
    return s;
}
// Short: 4,000 blocks with names of 6 to 9 bytes, and 4,000 lines of unknown words as long, two
// edits or more from every name.
std::string ShortUnknownWords() {
    std::string s;
    for (int i = 0; i < 4000; ++i) s += "/Evt Nm" + std::to_string(i * 7919 % 100000) + "\nHide\n";
    s += "/Chr Player\nPos,1,1\n";
    for (int i = 0; i < 4000; ++i) s += "Wq" + std::to_string(i * 104729 % 1000000) + "\n";
    return s;
}
void BM_CheckUnknownWords(benchmark::State& state) {
    RunCheck(state, state.range(0) == 0 ? LongUnknownWords() : ShortUnknownWords());
    state.SetLabel(state.range(0) == 0 ? "long words, a long block name" : "short words, many block names");
}

// A stage of many blocks, each a character with a position: the load, the first tick and 40 ticks,
// and the dump that a headless run writes.
void BM_ManyBlocks(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    const bool dump = state.range(1) != 0;
    std::string s;
    s.reserve(static_cast<std::size_t>(blocks) * 32);
    s += "/Chr Player\nPos,1,1\n";
    for (int i = 0; i < blocks; ++i) s += "/Chr B" + std::to_string(i) + "\nPos,10," + std::to_string(i % 480) + "\n";
    TempDir dir;
    dir.WriteStage(s);
    double load = 0, first = 0, forty = 0, dumped = 0;
    for (auto _ : state) {
        GameSession game;
        double t = ThreadSeconds();
        game.Show();
        load = ThreadSeconds() - t;
        t = ThreadSeconds();
        game.Tick();
        first = ThreadSeconds() - t;
        for (int k = 1; k < 40; ++k) game.Tick();
        forty = ThreadSeconds() - t;
        if (dump) {
            t = ThreadSeconds();
            benchmark::DoNotOptimize(DumpJson(*game.form, game.log, 40).size());
            dumped = ThreadSeconds() - t;
        }
        if (!game.log.errors.empty()) state.SkipWithError("the stage raised an error");
    }
    state.counters["load_s"] = load;
    state.counters["first_tick_s"] = first;
    state.counters["ticks40_s"] = forty;
    if (dump) state.counters["dump_s"] = dumped;
    state.counters["total_s"] = load + forty + dumped;
}

// The longest run a stage could reasonably make: the Start block calls a 2,000-line block 25,000
// times, 50 million lines in one load, within the game's own work bound.
void BM_LongestLegitimateRun(benchmark::State& state) {
    std::string s = "/Chr Player\nPos,1,1\n/Evt Big\n";
    for (int i = 0; i < 2000; ++i) s += "Radius," + std::to_string(i % 7) + "\n";
    s += "/Start\n";
    for (int i = 0; i < 25000; ++i) s += "Player.Big\n";
    TempDir dir;
    dir.Write("Stage4.dat", s);
    std::int64_t work = 0;
    for (auto _ : state) {
        GameSession game;
        game.Show();
        work = game.form->CallWork();
        if (!game.log.errors.empty()) state.SkipWithError("the run ended with an error box");
    }
    state.counters["lines"] = 50e6;
    state.counters["work"] = static_cast<double>(work);
    state.counters["of_the_bound"] = static_cast<double>(work) / static_cast<double>(kMaxCallWork);
}

// A tick whose handler fans out: the player animates on every tick, and its OnEnd calls a chain
// of blocks that each call the next four times, down to a block of the kind's lines; so the first
// tick runs those lines until the work bound ends it.
std::string FanOutInATick(const std::string& leaf) {
    std::string s = "/Chr Player\nPos,1,1\nType,Stop\nMotion,0\nOnEnd,F0\n";
    for (int i = 0; i < 30; ++i) {
        const std::string next = "F" + std::to_string(i + 1) + "\n";
        s += "/Evt F" + std::to_string(i) + "\n" + next + next + next + next;
    }
    return s + "/Evt F30\n" + leaf + "\n";
}

// count copies of unit, joined by sep.
std::string Repeat(const std::string& unit, int count, const std::string& sep = ",") {
    std::string s;
    for (int i = 0; i < count; ++i) s += (i > 0 ? sep : "") + unit;
    return s;
}

// A 1-bit bitmap of side x side pixels in a checkerboard of red and yellow: a small file, a large
// picture, and as many opaque runs as a picture can have.
std::string CheckerBmp(int side) {
    std::vector<TColor> px(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) px[static_cast<std::size_t>(y) * side + x] = (x + y) % 2 ? clRed : clYellow;
    BmpOptions one;
    one.bits = 1;
    return MakeBmp(side, side, px, one);
}

// The kinds of line a runaway tick may repeat, each as long and as costly as a line can be.
struct WorkKind {
    const char* name;
    std::string leaf;
};
std::vector<WorkKind> WorkKinds() {
    const std::string longPath = Repeat(".", 2040, "/") + "/s.bmp";  // "././.../s.bmp", 4,085 bytes
    return {
        {"short lines", "Radius,1"},
        {"Motion of 2,047 frames", "Motion," + Repeat("1", 2047)},
        {"Motion of 4,088 empty frames", "Motion" + std::string(4088, ',')},
        {"a handler of 2,043 lines", "OnTouch," + Repeat("a", 2043)},
        {"a handler of 4,087 empty lines", "OnTouch" + std::string(4087, ',')},
        {"a 4,000-byte ASCII prefix that names no block", std::string(4000, 'Q') + ".Radius,1"},
        {"a 4,000-byte Shift-JIS prefix that names no block", Repeat("\x88\x9f", 2000, "") + ".Radius,1"},
        {"a 4,000-byte UTF-8 prefix that names no block", Repeat("\xc3\x89", 2000, "") + ".Radius,1"},
        {"an Image of a cut sheet named by a 4,085-byte path", "Image," + longPath + ",8,8"},
        {"calls of a block of one short line", "E"},
        {"calls of a block named by four Shift-JIS characters", "\x88\x9f\x88\xa0\x88\xa1\x88\xa2"},
        {"a 4096 x 4096 1-bit checkerboard as background", "Back,big.bmp"},
        {"a 4096 x 4096 1-bit checkerboard as attribute map", "Data,big.bmp"},
    };
}

// The first tick of the kind's stage, with the bound at limit (0: the game's own): the seconds it
// takes to reach the bound, and the nanoseconds of a unit of work.
void BM_CallWorkBound(benchmark::State& state, std::size_t kind) {
    const WorkKind k = WorkKinds()[kind];
    const std::int64_t limit = state.range(0) > 0 ? state.range(0) : kMaxCallWork;
    TempDir dir;
    dir.WriteStage(FanOutInATick(k.leaf) + "/Chr Cut\nImage,s.bmp,8,8\n/Evt E\nC,1\n/Evt \x88\x9f\x88\xa0\x88\xa1\x88\xa2\nC,1\n");
    dir.WriteSolidBmp("s.bmp", 64, 64, clRed);
    dir.Write("big.bmp", CheckerBmp(4096));
    double seconds = 0;
    for (auto _ : state) {
        GameSession game;
        game.form->CallWorkLimit = limit;
        game.Show();
        const double t0 = ThreadSeconds();
        game.Tick();
        seconds = ThreadSeconds() - t0;
        if (game.log.errors.size() != 1 || game.form->Timer.Enabled()) state.SkipWithError("the tick did not end at the bound");
    }
    state.SetLabel(k.name);
    state.counters["limit"] = static_cast<double>(limit);
    state.counters["tick_cpu_s"] = seconds;
    state.counters["ns_per_unit"] = seconds * 1e9 / static_cast<double>(limit);
    state.counters["s_at_game_bound"] = seconds * static_cast<double>(kMaxCallWork) / static_cast<double>(limit);
}

// The load of a stage (in the current folder): the nanoseconds of its units of work.
void TimeTheWorkOfALoad(benchmark::State& state) {
    double seconds = 0;
    std::int64_t work = 0;
    for (auto _ : state) {
        GameSession game;
        const double t0 = ThreadSeconds();
        game.Show();
        seconds = ThreadSeconds() - t0;
        work = game.form->CallWork();
        if (!game.log.errors.empty()) state.SkipWithError("the load failed");
        state.counters["sheet_MB"] = static_cast<double>(game.form->SheetBytes()) / 1e6;
    }
    state.counters["work"] = static_cast<double>(work);
    state.counters["ns_per_unit"] = seconds * 1e9 / static_cast<double>(work);
}

// A load that cuts a 1024 x 1024 checkerboard into cells of 40 sizes: the work of reading and
// cutting sheets.
void BM_CallWorkOfSheetCuts(benchmark::State& state) {
    std::string s = "/Chr Player\n";
    for (int i = 1; i <= 40; ++i) s += "Image,big.bmp," + std::to_string(i) + "," + std::to_string(41 - i) + "\n";
    TempDir dir;
    dir.WriteStage(s);
    dir.Write("big.bmp", CheckerBmp(1024));
    TimeTheWorkOfALoad(state);
}

// A load of long lines that each run once, so that each is cut into tokens as it runs.
void BM_CallWorkOfALoad(benchmark::State& state) {
    std::string s = "/Chr Player\n";
    for (int i = 0; i < 10000; ++i) s += "Motion," + Repeat(std::to_string(i % 10), 2047) + "\n";
    TempDir dir;
    dir.WriteStage(s);
    TimeTheWorkOfALoad(state);
}

}  // namespace

BENCHMARK(BM_LongestLegitimateRun)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_CallWorkOfALoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CallWorkOfSheetCuts)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(BM_CheckBlocks)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckDemo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckUnknownWords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyBlocks)->ArgsProduct({{200000, 1000000}, {0, 1}})->ArgNames({"blocks", "dump"})->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LoadBlocks)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLongBlock)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLongStoredBlock)->Arg(100000)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) {
    // Each kind at a bound of 20 million units (quick), and at the game's own.
    const std::vector<WorkKind> kinds = WorkKinds();
    for (std::size_t k = 0; k < kinds.size(); ++k)
        benchmark::RegisterBenchmark(("BM_CallWorkBound/kind:" + std::to_string(k)).c_str(), BM_CallWorkBound, k)
            ->Arg(20'000'000)
            ->Arg(0)
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
    return RunBenchmarks(argc, argv);
}
