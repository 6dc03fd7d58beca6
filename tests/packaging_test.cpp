// The files that put the program on a desktop agree with the program and with each other: the
// manual page documents every option and window key, and the desktop entry, the file type and
// the software centre's metadata name one file type and one icon.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tests/RunProgram.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kPackaging = fs::path(QUENWICK_SOURCE_DIR) / "packaging";

std::set<std::string> Matches(const std::string& text, const std::regex& re, int group = 0) {
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) found.insert((*it)[group].str());
    return found;
}

// An option or key as the manual page's source spells it: every "-" escaped as "\-".
std::string InManPage(const std::string& word) {
    std::string out;
    for (char ch : word) out += ch == '-' ? std::string("\\-") : std::string(1, ch);
    return out;
}

void ExpectManPageDocuments(const std::set<std::string>& words, const std::string& from) {
    const std::string man = ReadAll(kPackaging / "quenwick.1.in");
    ASSERT_FALSE(man.empty());
    EXPECT_FALSE(words.empty()) << "nothing found in " << from;
    for (const std::string& w : words) EXPECT_NE(man.find(InManPage(w)), std::string::npos) << w << " (from " << from << ")";
}

const std::regex kOption(R"((?:^|[^\w-])(--?[a-z][a-z-]*))");
const std::regex kKey(R"(\b((?:Ctrl\+)?(?:F\d+|Plus|Minus|0|Q|W))\b)");

TEST(ManPage, DocumentsEveryOptionAndKeyOfTheHelp) {
    const ProgramResult help = RunProgram({"--help"});
    ASSERT_EQ(help.status, 0);
    ExpectManPageDocuments(Matches(help.out, kOption, 1), "--help");
    ExpectManPageDocuments(Matches(help.out, kKey, 1), "--help");
}

TEST(ManPage, DocumentsEveryOptionAndWindowKeyOfTheCommandLineContract) {
    // The contract lives beside the repository, where the developers and CI keep it.
    const fs::path contract = fs::path(QUENWICK_SOURCE_DIR) / ".." / "shared" / "cli.md";
    const std::string text = ReadAll(contract);
    if (text.empty()) GTEST_SKIP() << contract << " is not there";
    std::set<std::string> options;
    for (const std::string& row : Matches(text, std::regex(R"(\n\| `(-[^`]*)`(?:, `(-[^`]*)`)?)")))
        for (const std::string& o : Matches(row, kOption, 1)) options.insert(o);
    ExpectManPageDocuments(options, "the options' table");
    const auto keys = text.find("## Window keys");
    ASSERT_NE(keys, std::string::npos);
    const std::set<std::string> windowKeys = Matches(text.substr(keys), kKey, 1);
    for (const char* k : {"F3", "F5", "F6", "F9", "F11", "F12", "Ctrl+F12", "Ctrl+Q", "Ctrl+W", "Ctrl+0"})
        EXPECT_EQ(windowKeys.count(k), 1u) << k << " not read from the contract";
    ExpectManPageDocuments(windowKeys, "the window keys");
}

TEST(DesktopFiles, NameOneFileTypeOneIconAndTheProgram) {
    const std::string desktop = ReadAll(kPackaging / "quenwick.desktop.in");
    const std::string mime = ReadAll(kPackaging / "quenwick-mime.xml");
    const std::string metainfo = ReadAll(kPackaging / "quenwick.metainfo.xml.in");
    const std::string type = "application/x-quenwick-stage";
    EXPECT_NE(desktop.find("\nMimeType=" + type + ";\n"), std::string::npos);
    EXPECT_NE(mime.find("<mime-type type=\"" + type + "\">"), std::string::npos);
    EXPECT_NE(metainfo.find("<mediatype>" + type + "</mediatype>"), std::string::npos);
    // A stage file in any letter case: a glob without case-sensitive="true".
    EXPECT_NE(mime.find("<glob pattern=\"stage4.dat\""), std::string::npos);
    EXPECT_EQ(mime.find("case-sensitive=\"true\""), std::string::npos);
    EXPECT_NE(desktop.find("\nIcon=quenwick\n"), std::string::npos);
    EXPECT_NE(desktop.find("\nExec=quenwick %f\n"), std::string::npos);
    EXPECT_NE(desktop.find("\nPath=@QW_DEMO_DIR@\n"), std::string::npos);
    EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">quenwick.desktop</launchable>"), std::string::npos);
    EXPECT_NE(metainfo.find("<binary>quenwick</binary>"), std::string::npos);
}

}  // namespace
