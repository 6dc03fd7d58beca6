// The web export's native side: which files a page carries (and the stages it refuses), the
// exit status and message of an export that cannot be written, what it leaves behind then, and
// the hash its page's policy names its script by. The page itself is tested in Chromium
// (tests/web/).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "shell/author/CarriedFiles.h"
#include "shell/author/Sha256.h"
#include "tests/RunProgram.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The name built with this constant keeps its 0x5C byte inside the character: the case that uses
// it expects "pics/ソ.bmp", so only the lone backslash before it separates folders.
const std::string kSoSjis = "\x83\x5C";  // "ソ" in Shift-JIS: its second byte is "\"

// A set, so order and repeats among the carried files are ignored here; the tests check separately
// that the stage file comes first.
std::set<std::string> Names(const CarriedFiles& c) {
    std::set<std::string> names;
    for (const CarriedFile& f : c.files) names.insert(f.name);
    return names;
}

// Counts newline bytes: a one-line message that ends in "\n" gives 1, and one with no final
// newline gives 0.
std::size_t LineCount(const std::string& s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

// Every entry below folder, as paths relative to it.
std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> out;
    // Directories show up as entries too, so a folder created and left empty still changes the
    // set.
    for (const auto& e : fs::recursive_directory_iterator(folder)) out.insert(e.path().lexically_relative(folder).string());
    return out;
}

// Only files a line of the stage could load are carried: in the first case "10" is carried because
// Pos,10,20 names a file called 10, while "20" names none and spare.bmp is never named.
TEST(CarriedFiles, TheStageFileAndTheFilesItsLinesCanLoadNothingElse) {
    struct Case {
        const char* what;
        std::string stage;
        std::vector<std::string> files;  // besides Stage4.dat, each holding one byte
        std::set<std::string> carried;   // besides Stage4.dat
    };
    // In the .. case the folder passed on the way, "art/", is listed with its trailing slash,
    // beside the file it leads back to.
    const Case cases[] = {
        {"each token of each line; none for a word that names no file",
         "/Chr Player\nImage,hero.bmp,16,16\nPos,10,20\n/Start\nBack,back.bmp\nData map.bmp\n",
         {"hero.bmp", "back.bmp", "map.bmp", "10", "spare.bmp"},
         {"hero.bmp", "back.bmp", "map.bmp", "10"}},
        {"the = rule", "/Start\nBack=back.bmp\nData=map.bmp,extra.bmp\n", {"back.bmp", "map.bmp", "extra.bmp"},
         {"back.bmp", "map.bmp", "extra.bmp"}},
        {"handler texts cut again, level by level",
         "/Chr Dog\nOnTouch,\"OnEnd,\"\"Back,deep.bmp\"\"\",\"Pos,1,2\"\nOnOut,\"Door.Data=map.bmp\"\n",
         {"deep.bmp", "map.bmp"},
         {"deep.bmp", "map.bmp"}},
        {"found as the engine finds it: letter case, \\ between folders, Shift-JIS",
         "/Start\nBack,ART\\BACK.BMP\nData,pics\\" + kSoSjis + ".bmp\n",
         {"art/back.bmp", "pics/ソ.bmp"},
         {"art/back.bmp", "pics/ソ.bmp"}},
        {"lines that never run: before the first tag, in a * block, and the tag lines",
         "named.bmp\n/Chr tag.bmp\n/*old\nBack,old.bmp\n/Start\nBack,back.bmp\n/ /after.bmp\nData,map.bmp\n",
         {"named.bmp", "tag.bmp", "old.bmp", "back.bmp", "map.bmp"},
         {"back.bmp", "map.bmp"}},
        {"a block named again after a * block goes on", "/Start\nBack,a.bmp\n/*x\nData,b.bmp\n/Start\nData,c.bmp\n",
         {"a.bmp", "b.bmp", "c.bmp"},
         {"a.bmp", "c.bmp"}},
        {"folders and names that are no files", "/Start\nBack,art\nData,.\nPos,..\n", {"art/a.bmp"}, {}},
        {"a .. that stays inside: the folders it passes are carried", "/Start\nBack,art\\..\\back.bmp\n",
         {"art/a.bmp", "back.bmp"},
         {"art/", "back.bmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.WriteStage(c.stage);
        for (const std::string& f : c.files) {
            // Nested names such as "art/back.bmp" need their folders made before the one-byte file
            // can be written.
            fs::create_directories((dir.Path() / f).parent_path());
            dir.Write(f, "x");
        }
        // Neither file is named by any stage line, so the expected sets, which leave them out,
        // show that lying next to Stage4.dat does not get a file carried.
        dir.Write(".env", "KEY=secret");
        dir.Write("Stage4.dat~", "old");
        // With no refusal, the stage file must head the list, which is why the front is checked on
        // its own beside the whole set.
        const CarriedFiles carried = FindCarriedFiles();
        ASSERT_EQ(carried.refusal, "");
        ASSERT_FALSE(carried.files.empty());
        EXPECT_EQ(carried.files.front().name, "Stage4.dat");
        std::set<std::string> expected = c.carried;
        expected.insert("Stage4.dat");
        EXPECT_EQ(Names(carried), expected);
    }
}

TEST(CarriedFiles, AFileOutsideTheFolderRefusesTheStage) {
    TempDir outside(TempDir::Where::Elsewhere);
    outside.Write("shared.bmp", "x");
    fs::create_directory(outside.Path() / "art");
    outside.Write("art/tree.bmp", "x");
    struct Case {
        const char* what;
        std::string line;
        std::string named;  // as the message names it
    };
    // The stage folder is a sibling named "<outside>-stage", so ".." climbs to the shared parent
    // and then into the outside folder, written with backslashes as a stage line would be.
    const std::string up = "..\\" + outside.Path().filename().string() + "\\shared.bmp";
    const Case cases[] = {
        {"a linked file", "Back,link.bmp", "link.bmp"},
        {"a linked folder", "Back,art\\tree.bmp", "art\\tree.bmp"},
        {"a path with ..", "Back," + up, up},
        {"an absolute path", "OnTouch,\"Data," + outside.Path().string() + "/shared.bmp\"",
         outside.Path().string() + "/shared.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stage folder beside the outside one, so that ".." reaches it.
        const fs::path stage = outside.Path().parent_path() / (outside.Path().filename().string() + "-stage");
        fs::create_directory(stage);
        // The line under test is the third line of the file, after "/Chr Dog" and "Pos,1,2", which
        // is why the message is expected to start "Stage4.dat:3:".
        WriteFile(stage / "Stage4.dat", "/Chr Dog\nPos,1,2\n" + c.line + "\n");
        // Both links are made in every case, but only the first two cases name them; the others
        // reach outside without a link.
        fs::create_symlink(outside.Path() / "shared.bmp", stage / "link.bmp");
        fs::create_directory_symlink(outside.Path() / "art", stage / "art");
        const fs::path before = fs::current_path();
        // FindCarriedFiles takes no folder: it reads the current one, so the test moves into stage
        // for the call and moves back before removing stage.
        fs::current_path(stage);
        const CarriedFiles carried = FindCarriedFiles();
        fs::current_path(before);
        // remove_all takes the links away without touching the files they point to, so the outside
        // folder serves every case.
        fs::remove_all(stage);
        EXPECT_NE(carried.refusal.find("Stage4.dat:3: " + c.named + " reaches "), std::string::npos) << carried.refusal;
        EXPECT_NE(carried.refusal.find("outside the stage folder"), std::string::npos) << carried.refusal;
    }
}

TEST(CarriedFiles, NamesWithinLinksAndTheSizeBound) {
    TempDir dir;
    dir.Write("back.bmp", "0123456789");
    fs::create_directory(dir.Path() / "pictures");
    dir.Write("pictures/a.bmp", "x");
    // Relative targets: alias.bmp resolves to back.bmp and art to pictures, both inside the
    // folder, so naming them is no refusal and they are carried under the names the stage uses.
    fs::create_symlink("back.bmp", dir.Path() / "alias.bmp");
    fs::create_directory_symlink("pictures", dir.Path() / "art");
    fs::create_symlink("/etc/hostname", dir.Path() / "unnamed.bmp");  // never named: no refusal
    dir.WriteStage("/Start\nBack,alias.bmp\nData,art\\a.bmp\n");
    const CarriedFiles carried = FindCarriedFiles();
    ASSERT_EQ(carried.refusal, "");
    EXPECT_EQ(Names(carried), (std::set<std::string>{"Stage4.dat", "alias.bmp", "art/a.bmp"}));
    // The bound counts the files' bytes: the stage file's 37 and the two pictures' 11.
    EXPECT_EQ(FindCarriedFiles(37 + 11).refusal, "");
    // One byte under the 48 counted is refused while exactly 48 passes, so the bound admits a
    // total equal to it.
    EXPECT_NE(FindCarriedFiles(37 + 10).refusal.find("too much for a web page"), std::string::npos);
}

TEST(CarriedFiles, NestedQuotesAndRepeatedLinesStayCheap) {
    // Quotes nested as deep as a line allows, and the same long lines many times over: each text
    // is cut once.
    std::string text = "Back,deep.bmp";
    // Each round doubles every quote already in the text and wraps it in OnTouch,"…", so the
    // innermost Back,deep.bmp ends up many quoting levels deep once the text reaches 2000
    // characters.
    while (text.size() < 2000) {
        std::string quoted = "\"";
        for (char ch : text) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        text = "OnTouch," + quoted + "\"";
    }
    std::string stage = "/Chr Dog\n";
    // Each line ends in a different token, its number followed by 1000 a's, which names no file,
    // so deep.bmp is the only file expected from all 5000 lines.
    for (int i = 0; i < 5000; ++i) stage += text + "," + std::to_string(i) + std::string(1000, 'a') + "\n";
    TempDir dir;
    dir.WriteStage(stage);
    dir.Write("deep.bmp", "x");
    const CarriedFiles carried = FindCarriedFiles();
    EXPECT_EQ(carried.refusal, "");
    EXPECT_EQ(Names(carried), (std::set<std::string>{"Stage4.dat", "deep.bmp"}));
}

TEST(Sha256, KnownDigests) {
    const struct {
        std::string input;
        const char* hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // 56 bytes: the length takes a block of its own
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        std::string hex;
        // Each digest byte becomes two lower-case hex digits, high nibble first: 0xba gives "ba",
        // matching the expected strings.
        for (std::uint8_t b : Sha256(c.input)) {
            static constexpr char kDigits[] = "0123456789abcdef";
            hex += kDigits[b >> 4];
            hex += kDigits[b & 15];
        }
        EXPECT_EQ(hex, c.hex) << c.input.size() << " bytes";
    }
}

// ---- The program ----

// A small stage, and the program's output files. Exports need the web engine; without it those
// cases are skipped.
class ExportCli : public ::testing::Test {
protected:
    // Runs before each test, so every test gets a fresh stage folder holding the stage file and
    // map.bmp.
    void SetUp() override {
        fs::create_directory(stage);
        // map.bmp is named twice, by Back and Data, yet the first export test expects "2 files",
        // so a file named twice is carried once.
        WriteFile(stage / "Stage4.dat", "/Chr Player\nPos,4,4\n/Start\nBack,map.bmp\nData,map.bmp\n");
        // Noise, so that a picture of it does not compress to a few bytes.
        std::vector<TColor> noise(64 * 64);
        std::uint32_t x = 88172645u;
        for (TColor& c : noise) {
            // A xorshift step with shifts 13, 17 and 5; the state is never zero, so the sequence
            // does not stall.
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            // Only the low 24 bits are kept for the pixel colour.
            c = static_cast<TColor>(x & 0xFFFFFF);
        }
        WriteFile(stage / "map.bmp", MakeBmp24(64, 64, noise));
    }

    TempDir dir{TempDir::Where::Current};
    // Members are built in the order they are declared, so dir exists before stage is derived from
    // its path.
    fs::path stage = dir.Path() / "stage";
};

TEST_F(ExportCli, PrintsWhatThePageCarriesAndTheTitleIsTheFolders) {
    if (!QUENWICK_WEB) GTEST_SKIP() << "this build has no web engine";
    // The relative "out" ends up under dir.Path(), where the page is read from next.
    const ProgramResult r = RunProgram({"--export-web", "out", stage.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string page = ReadAll(dir.Path() / "out" / "index.html");
    EXPECT_NE(r.out.find("Stage4.dat"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("map.bmp"), std::string::npos) << r.out;
    // The total printed is the sum of the two carried files' sizes on disk.
    EXPECT_NE(r.out.find("2 files, " + std::to_string(fs::file_size(stage / "Stage4.dat") + fs::file_size(stage / "map.bmp")) +
                         " bytes in all"),
              std::string::npos)
        << r.out;
    // The program also prints the size of the page it wrote, which must equal the size of
    // index.html as read back.
    EXPECT_NE(r.out.find(": " + std::to_string(page.size()) + " bytes\n"), std::string::npos) << r.out;
    // With no --title, the page takes its title from the stage folder's name, here "stage".
    EXPECT_NE(page.find("<title>stage</title>"), std::string::npos);
    EXPECT_NE(page.find("script-src 'sha256-"), std::string::npos);

    // Exporting into the same "out" again succeeds, and the title is escaped: < becomes &lt;, >
    // &gt;, & &amp; and " &quot;.
    const ProgramResult titled = RunProgram({"--export-web", "out", "--title", "<Mine> & \"yours\"", stage.string()});
    ASSERT_EQ(titled.status, 0) << titled.err;
    EXPECT_NE(ReadAll(dir.Path() / "out" / "index.html").find("<title>&lt;Mine&gt; &amp; &quot;yours&quot;</title>"),
              std::string::npos);
}

TEST_F(ExportCli, RefusalsSayWhyAndWriteNothing) {
    if (!QUENWICK_WEB) GTEST_SKIP() << "this build has no web engine";
    WriteFile(dir.Path() / "secret.bmp", "x");
    struct Case {
        const char* what;
        std::string stage;
        const char* says;
    };
    // secret.bmp sits in dir, the stage folder's parent, so "..\\secret.bmp" reaches outside the
    // stage.
    const Case cases[] = {
        {"a file outside", "/Start\nBack,..\\secret.bmp\n", "Stage4.dat:2: ..\\secret.bmp reaches "},
        {"no stage file", "", "there is no Stage4.dat in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty stage text in a case means the stage file is removed rather than written empty.
        if (c.stage.empty()) fs::remove(stage / "Stage4.dat");
        else WriteFile(stage / "Stage4.dat", c.stage);
        // The output sits two folders deep, so the test can check that even the new parent folder
        // is never made.
        const ProgramResult r = RunProgram({"--export-web", "new/out", stage.string()});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(LineCount(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir.Path() / "new"));
    }
}

TEST_F(ExportCli, AnOutputThatCannotBeWrittenSaysWhyAndLeavesNothing) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // A cap on the bytes a file may grow to; writes past it fail with the system's "File too
        // large". Cases with 0 rely on the path itself to fail.
        rlim_t maxFileBytes;
        const char* reason;  // the system's
    };
    const std::string s = stage.string();
    const Case cases[] = {
        {"export, full disk", {"--export-web", "a/b/c", s}, 4096, "File too large"},
        {"export, a folder that cannot be made", {"--export-web", "/proc/quenwick-test/out", s}, 0, "No such file"},
        {"starter stage, full disk", {"--new", "a/b/c"}, 4096, "File too large"},
        {"dump, full disk", {"--headless", "--dump", "/dev/full", s}, 0, "No space left on device"},
        {"dump, a folder that cannot be written", {"--headless", "--dump", "/proc/quenwick-dump.json", s}, 0, "No such file"},
        {"shot, full disk", {"--headless", "--ticks", "1", "--shot", "a.png", s}, 1024, "File too large"},
        {"shot, a device that is full", {"--headless", "--shot", "/dev/full", s}, 0, "No space left on device"},
        {"clip, full disk", {"--headless", "--ticks", "1", "--gif", "a.gif", s}, 1024, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without the web engine only the export cases are passed over, so the others still run in
        // that build.
        if (!QUENWICK_WEB && c.args.front() == "--export-web") continue;
        // The folder is listed before and after, so any file or folder the failed run created,
        // even briefly, shows up as a difference.
        const std::set<std::string> before = Entries(dir.Path());
        RunOptions options;
        options.maxFileBytes = c.maxFileBytes;
        const ProgramResult r = RunProgram(c.args, options);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(LineCount(r.err), 1u) << r.err;
        // rfind at position 0 equals 0 only when the message begins with that prefix.
        EXPECT_EQ(r.err.rfind("quenwick: cannot ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(Entries(dir.Path()), before) << "something was left behind";
    }
}

TEST_F(ExportCli, AnEmptyFileNameIsAUsageError) {
    const std::string s = stage.string();
    // Each case leaves a file name, title or stage folder empty; the test does not skip without
    // the web engine, so each must be refused as empty in every build.
    const std::vector<std::vector<std::string>> cases = {
        {"--export-web", ""},           {"--export-web", "out", "--title", ""}, {"--new", ""},
        {"--headless", "--dump", ""},   {"--headless", "--shot", ""},          {"--headless", "--gif", ""},
        {"--headless", "--input", ""},  {"--record", ""},                      {""},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ProgramResult r = RunProgram(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(LineCount(r.err), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("quenwick: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("empty"), std::string::npos) << r.err;
    }
}

TEST_F(ExportCli, WhatAnInterruptedExportLeftDoesNotStopTheNext) {
    if (!QUENWICK_WEB) GTEST_SKIP() << "this build has no web engine";
    fs::create_directory(dir.Path() / "out");
    // A hidden file shaped like a half-written page; after the next export only index.html
    // remains, so it was cleared rather than blocking the export.
    WriteFile(dir.Path() / "out" / ".index.html.a1B2c3", "<!DOCTYPE html><html><head>");
    const ProgramResult r = RunProgram({"--export-web", "out", stage.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Entries(dir.Path() / "out"), (std::set<std::string>{"index.html"}));
    // Another file there is the author's: the export does not write over it.
    WriteFile(dir.Path() / "out" / "notes.txt", "mine");
    // An existing index.html alone does not stop an export, but a file the export did not write
    // does: status 2, and notes.txt keeps its content.
    EXPECT_EQ(RunProgram({"--export-web", "out", stage.string()}).status, 2);
    EXPECT_EQ(ReadAll(dir.Path() / "out" / "notes.txt"), "mine");
}

TEST_F(ExportCli, APageTooLargeForPhonesIsWrittenWithAWarning) {
    if (!QUENWICK_WEB) GTEST_SKIP() << "this build has no web engine";
    // Bytes that do not compress: the page grows by a third over them, as base64.
    std::string noise(33u << 20, '\0');
    std::uint32_t x = 2463534242u;
    for (char& ch : noise) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        ch = static_cast<char>(x);
    }
    WriteFile(stage / "noise.bmp", noise);
    WriteFile(stage / "Stage4.dat", "/Start\nBack,noise.bmp\n");
    const ProgramResult r = RunProgram({"--export-web", "out", stage.string()});
    // Too large for phones is a warning only: the export still succeeds and the page is written.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(LineCount(r.err), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("quenwick: warning: the page is ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" MB; phones may not open a page over 32 MB\n"), std::string::npos) << r.err;
    EXPECT_GT(fs::file_size(dir.Path() / "out" / "index.html"), 32u << 20);
}

// --studio opens studio.html with xdg-open where there is a display, and prints its path where no
// browser can be started; a STAGE_DIR with it is a usage error.
TEST_F(ExportCli, StudioOpensInTheBrowserOrPrintsItsPath) {
    if (!QUENWICK_WEB) GTEST_SKIP() << "this build has no studio";
    // studio.html is looked for in a web folder beside the binary; the expected path is made
    // canonical so it matches the path the program prints.
    const fs::path studio = fs::path(QUENWICK_BINARY).parent_path() / "web" / "studio.html";
    const std::string path = fs::weakly_canonical(studio).string();
    ASSERT_TRUE(fs::exists(studio));
    // A stand-in for xdg-open that notes what it was asked to open and exits with $XDG_STATUS.
    const fs::path bin = dir.Path() / "bin";
    fs::create_directory(bin);
    // The script writes its first argument to the file named by XDG_NOTE and exits with
    // XDG_STATUS, 0 when that is unset.
    WriteFile(bin / "xdg-open", "#!/bin/sh\necho \"$1\" > \"$XDG_NOTE\"\nexit \"${XDG_STATUS:-0}\"\n");
    // owner_all includes the execute bit, so the script can be run.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string note = (dir.Path() / "opened").string();
    // bin comes first on PATH, so this xdg-open is found before any other.
    const std::string pathVar = "PATH=" + bin.string() + ":" + std::getenv("PATH");
    struct Case {
        const char* what;
        std::vector<std::string> env;
        bool opened;
    };
    // The names given without a value are the variables a case treats as absent, as the "no
    // display" case shows.
    const Case cases[] = {
        {"a display: the browser opens it", {"DISPLAY=:9", "WAYLAND_DISPLAY", pathVar, "XDG_NOTE=" + note}, true},
        {"Wayland only", {"DISPLAY", "WAYLAND_DISPLAY=wayland-0", pathVar, "XDG_NOTE=" + note}, true},
        {"xdg-open fails", {"DISPLAY=:9", pathVar, "XDG_NOTE=" + note, "XDG_STATUS=3"}, false},
        {"no display", {"DISPLAY", "WAYLAND_DISPLAY", pathVar, "XDG_NOTE=" + note}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the note first keeps a note from the case before from passing for this one.
        fs::remove(note);
        const ProgramResult r = RunProgram({"--studio"}, RunOptions{.env = c.env});
        // Status 0 in every case: when xdg-open fails or there is no display, the program prints
        // the path and a hint on stderr instead.
        EXPECT_EQ(r.status, 0) << r.err;
        if (c.opened) {
            // echo adds the newline after the path.
            EXPECT_EQ(ReadAll(note), path + "\n");
            EXPECT_EQ(r.out, "quenwick: the studio opens in your browser: " + path + "\n");
        } else {
            EXPECT_EQ(r.out, path + "\n");
            EXPECT_NE(r.err.find("open this file in one"), std::string::npos) << r.err;
        }
    }
    const ProgramResult folder = RunProgram({"--studio", stage.string()});
    EXPECT_EQ(folder.status, 2);
    EXPECT_NE(folder.err.find("a page cannot be handed a folder"), std::string::npos) << folder.err;
    // --studio also refuses --headless beside it.
    EXPECT_EQ(RunProgram({"--studio", "--headless"}).status, 2);
}

}  // namespace
