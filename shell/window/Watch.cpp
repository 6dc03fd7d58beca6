// The stage watch: file stamps with a quiet period, and the trial load on a scratch form.
#include "shell/window/Watch.h"

#include <system_error>
#include <utility>

#include "game/MainForm.h"
#include "game/StageFile.h"
#include "script/ScriptObserver.h"
#include "shell/platform/Bitmap.h"
#include "shell/platform/Files.h"

namespace fs = std::filesystem;

fs::path StageDiskPath(const std::string& name) {
    const std::optional<fs::path> found = FindStageFile(name);
    std::error_code ec;
    fs::path p = fs::absolute(found ? *found : fs::path(name), ec);
    return (ec ? fs::path(name) : p).lexically_normal();
}

StageWatcher::StageWatcher(QObject* parent) : QObject(parent) {
    FQuiet.setSingleShot(true);
    FQuiet.setInterval(kQuietMs);
    connect(&FQuiet, &QTimer::timeout, this, &StageWatcher::Settle);
    connect(&FWatcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        FSignalled.insert(fs::path(path.toStdString()));
        FQuiet.start();
    });
    // A file replaced by a rename, or deleted and written anew, shows up in its folder.
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString&) { FQuiet.start(); });
}

StageWatcher::Stamp StageWatcher::StampOf(const fs::path& file) {
    std::error_code ec;
    const auto time = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    const auto size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    return std::make_pair(time, size);
}

void StageWatcher::Add(const fs::path& file) {
    if (file.empty() || FFiles.count(file) != 0) return;
    FFiles[file] = StampOf(file);
    const QString name = QString::fromStdString(file.string());
    if (FFiles[file]) FWatcher.addPath(name);
    FWatcher.addPath(QString::fromStdString(file.parent_path().string()));
}

void StageWatcher::Postpone(const std::set<fs::path>& changed) {
    FSignalled.insert(changed.begin(), changed.end());
    FQuiet.start();
}

void StageWatcher::Settle() {
    std::set<fs::path> changed;
    const QStringList watched = FWatcher.files();
    for (auto& [file, stamp] : FFiles) {
        Stamp now = StampOf(file);
        if (now != stamp || FSignalled.count(file) != 0) changed.insert(file);
        stamp = now;
        // A replaced file is a new file: the watch on the old one ended with it.
        const QString name = QString::fromStdString(file.string());
        if (now && !watched.contains(name)) FWatcher.addPath(name);
    }
    FSignalled.clear();
    if (!changed.empty() && OnChanged) OnChanged(changed);
}

namespace {

// Remembers the line that ran last, so that an error escaping the load can be placed.
class LineTracker : public ScriptObserver {
public:
    void LineStarting(int line) override { Last = line; }
    int Last = 0;
};

}  // namespace

TrialLoad TryLoadStage(const std::string& title) {
    TrialLoad result;
    TApplication app;
    app.Title = title;
    std::optional<std::string> error;
    app.OnErrorBox = [&](const ErrorBox& box) {
        const std::string& text = box.text;
        if (!error) error = text;
    };
    app.OnMessageBox = [](const std::string&, const std::string&, int) { return 1; };
    LineTracker lines;
    {
        TfmMain form(app);
        form.OnBitmapFileLoaded = [&](const std::string& name) { result.files.insert(StageDiskPath(name)); };
        form.Observer = &lines;
        app.Guard(&form.Timer, [&] { form.FormShow(); });
        form.FormDestroy();
    }
    if (error) {
        std::string where = StageFileName(kStageName) + ":";
        if (lines.Last > 0) where += std::to_string(lines.Last) + ":";
        result.error = where + " " + *error;
    }
    return result;
}
