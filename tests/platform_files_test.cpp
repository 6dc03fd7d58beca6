// Finding a stage's files as Windows would (either separator, any letter case, Shift-JIS names)
// and reading them: only regular files, refused before anything is read.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "shell/platform/Errors.h"
#include "shell/platform/Files.h"
#include "tests/BmpWriter.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

const std::string kSo = "\xE3\x82\xBD";      // "ソ" in UTF-8
const std::string kSoSjis = "\x83\x5C";      // "ソ" in Shift-JIS: its second byte is "\"
const std::string kFullSjis = "\x82\x86\x82\x95\x82\x8C\x82\x8C";  // "ｆｕｌｌ" in Shift-JIS
const std::string kFullUtf8 = "\xEF\xBC\xA6\xEF\xBD\x95\xEF\xBD\x8C\xEF\xBD\x8C";  // "Ｆｕｌｌ" in UTF-8

std::string OpenErrorText(const std::string& shownName) { return "ﾌｧｲﾙ " + shownName + " は開けません"; }

// The tree every lookup case runs against; each file holds its own path, so a hit is easy to name.
class StageFiles : public testing::Test {
protected:
    void SetUp() override {
        for (const char* sub : {"Sub", "Data", "a", "a/B"}) fs::create_directory(dir.Path() / sub);
        // Case-blind triplets, the byte-wise first made in the middle: the choice must not follow
        // the order in which the disk lists them.
        fs::create_directory(dir.Path() / "Triplets");
        const std::string files[] = {"Sub/Me.BMP", "Data/" + kSo + ".bmp", "a/B/c.TXT", "dup.TXT", "Dup.txt",
                                     "Triplets/dup.TXT", "Triplets/DUP.txt", "Triplets/Dup.txt",
                                     kFullUtf8 + ".txt", "sjis" + kSoSjis + ".bmp" /* left in Shift-JIS on disk */};
        for (const std::string& file : files)
            WriteFile(dir.Path() / file, file);
    }

    // What FindStageFile gives for name, as the content of the file found ("" for none).
    std::string Found(const std::string& name) const {
        const auto path = FindStageFile(name);
        if (!path) return "";
        return ReadStageFile(path->string());
    }

    TempDir dir{TempDir::Where::Elsewhere};
};

struct LookupCase {
    const char* what;
    std::string name;   // after the scratch folder's path
    std::string found;  // the file's own path, "" for none
};

TEST_F(StageFiles, FindsEveryPartOfThePathWithoutRegardToCase) {
    const LookupCase cases[] = {
        {"exact", "Sub/Me.BMP", "Sub/Me.BMP"},
        {"backslash, lower case", "sub\\me.bmp", "Sub/Me.BMP"},
        {"upper case, mixed separators", "SUB/ME.bmp", "Sub/Me.BMP"},
        {"repeated separators", "sub\\\\me.bmp", "Sub/Me.BMP"},
        {"dot and dot-dot pass through", "./a/../sub\\.\\ME.BMP", "Sub/Me.BMP"},
        {"three levels", "A\\b\\C.txt", "a/B/c.TXT"},
        {"Shift-JIS name whose 5C byte is no separator", "data\\" + kSoSjis + ".BMP", "Data/" + kSo + ".bmp"},
        {"UTF-8 name of a file named in Shift-JIS on disk", "SJIS" + kSo + ".BMP", "sjis" + kSoSjis + ".bmp"},
        {"full-width letters in another case", kFullSjis + ".TXT", kFullUtf8 + ".txt"},
        {"exact spelling wins over a case-blind match", "dup.TXT", "dup.TXT"},
        {"of several case-blind matches, the byte-wise first", "triplets/dUp.Txt", "Triplets/DUP.txt"},
        {"missing file", "sub\\missing.bmp", ""},
        {"missing folder", "nowhere\\me.bmp", ""},
        {"a file taken as a folder", "sub\\me.bmp\\x", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Found(dir.Name(c.name)), c.found) << c.what;
}

TEST_F(StageFiles, RelativeNamesStartFromTheCurrentFolder) {
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path() / "Sub");
    const auto up = FindStageFile("..\\SUB\\me.bmp");
    const auto here = FindStageFile("ME.BMP");
    const auto none = FindStageFile("");
    const bool upIsMe = up && fs::equivalent(*up, "Me.BMP");
    fs::current_path(before);
    EXPECT_TRUE(upIsMe);
    ASSERT_TRUE(here);
    EXPECT_EQ(*here, fs::path("Me.BMP"));
    EXPECT_FALSE(none);
}

TEST(ReadStageFile, ReadsEveryByteUpToTheBound) {
    TempDir dir{TempDir::Where::Elsewhere};
    const std::string content("a\0b\r\nc\x1A\xFF", 8);
    WriteFile(dir.Path() / "data.bin", content);
    const std::string name = dir.Name("DATA.BIN");

    struct Case {
        std::size_t maxBytes;
        std::string want;
        bool truncated;
    };
    const Case cases[] = {
        {SIZE_MAX, content, false},
        {8, content, false},
        {9, content, false},
        {3, content.substr(0, 3), true},
        {0, "", true},
    };
    for (const auto& c : cases) {
        bool truncated = !c.truncated;
        EXPECT_EQ(ReadStageFile(name, c.maxBytes, &truncated), c.want) << c.maxBytes;
        EXPECT_EQ(truncated, c.truncated) << c.maxBytes;
    }
    EXPECT_EQ(ReadStageFile(name), content);
}

TEST(ReadStageFile, AnythingButAReadableRegularFileRaisesTheFileError) {
    TempDir dir{TempDir::Where::Elsewhere};
    const fs::path d = dir.Path();
    WriteFile(d / "real.txt", "real");
    fs::create_directory(d / "Folder");
    fs::create_symlink(d / "real.txt", d / "link.txt");
    fs::create_symlink(d / "gone.txt", d / "dangling.txt");
    fs::create_symlink("/dev/zero", d / "zero.bmp");
    ASSERT_EQ(mkfifo((d / "pipe").c_str(), 0600), 0);
    // A socket: connecting to it is the only way to read it, and nothing listens.
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (d / "sock").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    EXPECT_EQ(ReadStageFile(dir.Name("LINK.TXT")), "real");  // links are followed

    const std::string refused[] = {
        dir.Name("missing.txt"), dir.Name("folder"), dir.Name("Folder\\"), dir.Name("dangling.txt"),
        dir.Name("zero.bmp"),    "/dev/zero",        dir.Name("PIPE"),     dir.Name("sock"),
    };
    for (const auto& name : refused) {
        try {
            ReadStageFile(name);
            ADD_FAILURE() << name << ": read";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()), OpenErrorText(name));
        }
    }
    close(sock);
}

TEST(ReadStageFile, UnreadableFileRaisesTheFileError) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    TempDir dir{TempDir::Where::Elsewhere};
    WriteFile(dir.Path() / "secret.txt", "x");
    fs::permissions(dir.Path() / "secret.txt", fs::perms::none);
    EXPECT_THROW(ReadStageFile(dir.Name("secret.txt")), EFOpenError);
}

TEST(ReadStageFile, TheMessageShowsTheNameAsGivenDecoded) {
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"stage\\" + kSoSjis + "\\pic.BMP", "stage\\" + kSo + "\\pic.BMP"},
        {"stage/" + kSo + ".bmp", "stage/" + kSo + ".bmp"},
        {"bad\x80.bmp", "bad\xEF\xBF\xBD.bmp"},
    };
    for (const auto& c : cases) {
        try {
            ReadStageFile(c.name);
            ADD_FAILURE() << c.shown << ": read";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()), OpenErrorText(c.shown));
        }
    }
}

}  // namespace
