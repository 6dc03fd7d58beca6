// What the program finds of its installation and of the user's folders: the demo stage beside
// the program under any prefix, the hint for a folder without a stage, stage files named in any
// letter case, the folder where the window saves pictures, and the window's icon.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/Installed.h"
#include "shell/window/SaveFolder.h"
#include "shell/window/Window.h"
#include "tests/QtApp.h"
#include "tests/TempDir.h"
#include "tests/TestStage.h"

namespace fs = std::filesystem;

namespace {

// The program sits in prefix/games, and its data folder is expected at prefix/share/quenwick, so
// the installation is found from the program's folder alone; the space in "my games" checks a
// prefix containing a blank. The demo folder counts only once it holds a stage file, here named in
// upper case.
TEST(Installed, TheDemoIsFoundBesideTheProgramUnderAnyPrefix) {
    TempDir root(TempDir::Where::Elsewhere);
    const fs::path prefix = root.Path() / "opt" / "my games";
    const fs::path program = prefix / "games";
    const fs::path demo = prefix / "share" / "quenwick" / "stage4";
    fs::create_directories(program);
    EXPECT_EQ(InstalledDataFolder(program), prefix / "share" / "quenwick");
    EXPECT_FALSE(InstalledDemoFolder(program)) << "no demo is installed yet";
    fs::create_directories(demo);
    EXPECT_FALSE(InstalledDemoFolder(program)) << "a demo folder without its stage file";
    WriteFile(demo / "STAGE4.DAT", "/Start\n");
    EXPECT_EQ(InstalledDemoFolder(program), demo);

    // An empty folder gets a hint that names the folder searched and, when a demo is installed
    // beside the program, the demo's path to play it.
    TempDir empty(TempDir::Where::Elsewhere);
    EXPECT_EQ(MissingStageHint(empty.Path(), program),
              "quenwick: no Stage4.dat in " + empty.Path().string() +
                  "; give a stage folder or file (quenwick path/to/stage), or play the demo: quenwick " +
                  demo.string());
    // Without an installation beside the program (a build folder), the hint names no demo.
    EXPECT_EQ(MissingStageHint(empty.Path(), root.Path() / "build"),
              "quenwick: no Stage4.dat in " + empty.Path().string() + "; give a stage folder or file (quenwick path/to/stage)");
    EXPECT_EQ(MissingStageHint(demo, program), "") << "a folder with a stage needs no hint";
}

// Both sides are compared as canonical paths, so symlinks in the build path do not make the
// folders differ.
TEST(Installed, TheProgramFolderIsTheRunningProgramsOwn) {
    // The test binary is built beside the program.
    EXPECT_EQ(ProgramFolder(), fs::canonical(QUENWICK_BINARY).parent_path());
}

// Only the last path component is compared, ignoring letter case: a trailing space, an extra
// suffix, a letter before the name or a trailing slash all make it no stage name.
TEST(Installed, StageFilesAreKnownByNameInAnyLetterCase) {
    const struct {
        const char* name;
        bool stage;
    } cases[] = {
        {"Stage4.dat", true},      {"STAGE4.DAT", true},     {"stage4.Dat", true},   {"a/b/Stage4.dat", true},
        {"Stage4.dat.bak", false}, {"Stage4.da", false},     {"Stage4", false},      {"garden.bmp", false},
        {"Stage4.dat ", false},    {"xStage4.dat", false},   {"Stage4.dat/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsStageFileName(c.name), c.stage) << c.name;

    TempDir dir(TempDir::Where::Elsewhere);
    // Makes a named subfolder of the temporary folder and returns its path, so each case starts
    // from a folder of its own.
    const auto folder = [&](const std::string& name) {
        const fs::path f = dir.Path() / name;
        fs::create_directories(f);
        return f;
    };
    EXPECT_FALSE(HasStageFile(folder("empty")));
    // A folder that does not exist has no stage file.
    EXPECT_FALSE(HasStageFile(dir.Path() / "missing"));
    WriteFile(folder("upper") / "STAGE4.DAT", "");
    EXPECT_TRUE(HasStageFile(dir.Path() / "upper"));
    fs::create_directories(folder("dir-named-like-it") / "Stage4.dat");
    EXPECT_FALSE(HasStageFile(dir.Path() / "dir-named-like-it")) << "a folder is no stage file";
}

// Sets environment variables for one test and puts the old values back.
class Environment {
public:
    // Saves the variable's value from before this change (nullopt when it was unset), then applies
    // the new one; setting the same name twice saves both earlier values.
    void Set(const char* name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name);
        FSaved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        Apply(name, value);
    }
    // Restores in reverse order of the Set calls, so a name set twice ends with the value it had
    // before the first Set.
    ~Environment() {
        for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) Apply(it->first.c_str(), it->second);
    }

private:
    // setenv's last argument of 1 overwrites any existing value; nullopt unsets the variable
    // instead of setting it empty.
    static void Apply(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Each entry pairs a name with its value before the matching Set, in call order.
    std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

// A home folder of its own, with the user-dirs settings naming the pictures folder (or none).
class SaveFolderTest : public ::testing::Test {
protected:
    // HOME and XDG_CONFIG_HOME point into the test's own home, and XDG_PICTURES_DIR is removed, so
    // only the user-dirs file written by NamePictures can name the pictures folder.
    void SetUp() override {
        TestQtApp();
        env.Set("HOME", home.Path().string());
        env.Set("XDG_CONFIG_HOME", (home.Path() / ".config").string());
        env.Set("XDG_PICTURES_DIR", std::nullopt);
        fs::create_directories(home.Path() / ".config");
    }
    // The value is written inside quotes, so "$HOME/Bilder" reaches the settings file unexpanded,
    // as a user-dirs file holds it.
    void NamePictures(const std::string& value) {
        WriteFile(home.Path() / ".config" / "user-dirs.dirs", "XDG_PICTURES_DIR=\"" + value + "\"\n");
    }

    // These folders are declared before env, so env is destroyed first and puts the old variables
    // back while the folders still exist.
    TempDir home{TempDir::Where::Elsewhere};
    TempDir start{TempDir::Where::Elsewhere};
    Environment env;
    // No one makes files in /proc, root neither.
    const fs::path unwritable = "/proc";
};

// The order traced: a writable start folder wins; otherwise the pictures folder the settings name,
// with $HOME or as a full path, if it exists and can be written; otherwise home.
TEST_F(SaveFolderTest, TheStartFolderThenThePicturesFolderThenHome) {
    fs::create_directories(home.Path() / "Bilder");
    const struct {
        const char* what;
        bool startWritable;
        std::optional<std::string> pictures;  // the settings' value; none: no settings file
        fs::path expected;
    } cases[] = {
        {"a start folder that can be written", true, "$HOME/Bilder", start.Path()},
        {"the pictures folder the settings name", false, "$HOME/Bilder", home.Path() / "Bilder"},
        {"a pictures folder given as a full path", false, (home.Path() / "Bilder").string(), home.Path() / "Bilder"},
        {"a pictures folder that does not exist", false, "$HOME/Fotos", home.Path()},
        {"a pictures folder that cannot be written", false, "/proc", home.Path()},
        {"no settings", false, std::nullopt, home.Path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the settings file before each case keeps an earlier case's value out; the "no
        // settings" case depends on this.
        fs::remove(home.Path() / ".config" / "user-dirs.dirs");
        if (c.pictures) NamePictures(*c.pictures);
        EXPECT_EQ(SaveFolder(c.startWritable ? start.Path() : unwritable), c.expected);
        // Each call must leave the start folder exactly as it found it, whichever folder it chose.
        EXPECT_TRUE(fs::is_empty(start.Path())) << "the write probe was left behind";
    }
    EXPECT_EQ(SaveFolder(start.Path() / "gone"), home.Path()) << "a start folder that no longer exists";
}

// With an unwritable start folder, SaveFrame must write into the pictures folder the settings
// name, and the window's notice must show the full saved path.
TEST_F(SaveFolderTest, F12StartedInAFolderThatCannotBeWrittenSavesInThePicturesFolder) {
    fs::create_directories(home.Path() / "Pictures");
    NamePictures("$HOME/Pictures");
    TempDir stage;
    stage.WriteSolidBmp("map.bmp", 40, 30, clRed);
    stage.WriteStage("/Chr Player\nPos,20,20\n/Start\nData,map.bmp\n");
    RecordingApp recording;
    WindowOptions options;
    options.startFolder = unwritable;
    GameWindow w(recording.app, options);
    w.ShowFirst();
    const std::optional<fs::path> saved = w.SaveFrame();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->parent_path(), home.Path() / "Pictures");
    EXPECT_TRUE(fs::is_regular_file(*saved));
    EXPECT_TRUE(w.Notice().contains(QString::fromStdString(saved->string())));
}

// Each PNG in QUENWICK_ICON_DIR is compared with the window icon's pixmap at the same size. Both
// are converted to ARGB32 first, so a mere difference in pixel format is no mismatch.
TEST(WindowIcon, IsTheIconTheBuildDrewAtEverySize) {
    TestQtApp();
    TempDir stage;
    stage.WriteStage("/Start\n");
    RecordingApp recording;
    GameWindow w(recording.app);
    const QIcon icon = w.windowIcon();
    for (int size : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QString file = QStringLiteral(QUENWICK_ICON_DIR "/hicolor/%1x%1/apps/quenwick.png").arg(size);
        const QImage drawn(file);
        // A missing file loads as a null image, whose size fails here; ASSERT then ends the whole
        // test, not only this size.
        ASSERT_EQ(drawn.size(), QSize(size, size)) << file.toStdString();
        const QImage shown = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown, drawn.convertToFormat(QImage::Format_ARGB32));
    }
}

}  // namespace
