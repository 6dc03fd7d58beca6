// The stage watch: file stamps with a quiet period, and the trial load on a scratch form.
#include "shell/window/Watch.h"

#include <system_error>
#include <utility>

#include "game/MainForm.h"
#include "game/StageFile.h"
#include "shell/host/Report.h"
#include "shell/platform/Bitmap.h"
#include "shell/platform/Files.h"

namespace fs = std::filesystem;

fs::path StageDiskPath(const std::string& name) {
    const std::optional<fs::path> found = FindStageFile(name);
    std::error_code ec;
    // A name not found is made absolute as given; if that fails the raw name is kept, and either
    // way it is normalised so one file gives one map key.
    fs::path p = fs::absolute(found ? *found : fs::path(name), ec);
    return (ec ? fs::path(name) : p).lexically_normal();
}

StageWatcher::StageWatcher(QObject* parent) : QObject(parent) {
    // Every event restarts this single-shot timer, so Settle runs only after kQuietMs with no
    // further event.
    FQuiet.setSingleShot(true);
    FQuiet.setInterval(kQuietMs);
    connect(&FQuiet, &QTimer::timeout, this, &StageWatcher::Settle);
    connect(&FWatcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        // A signalled file counts as changed in Settle even when its stamp is unchanged.
        FSignalled.insert(fs::path(path.toStdString()));
        FQuiet.start();
    });
    // A file replaced by a rename, or deleted and written anew, shows up in its folder.
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString&) { FQuiet.start(); });
}

// A stamp is the modification time and size; nullopt when either cannot be read, as for a missing
// file.
StageWatcher::Stamp StageWatcher::StampOf(const fs::path& file) {
    std::error_code ec;
    const auto time = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    const auto size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    return std::make_pair(time, size);
}

void StageWatcher::Add(const fs::path& file) {
    // Empty paths and files already added are ignored.
    if (file.empty() || FFiles.count(file) != 0) return;
    FFiles[file] = StampOf(file);
    const QString name = QString::fromStdString(file.string());
    // A file that does not exist yet is not watched itself; its folder is, so its creation
    // triggers Settle, which adds the watch.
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
        // A stamp that differs, appearing or vanishing included, counts as a change.
        if (now != stamp || FSignalled.count(file) != 0) changed.insert(file);
        stamp = now;
        // A replaced file is a new file: the watch on the old one ended with it.
        const QString name = QString::fromStdString(file.string());
        if (now && !watched.contains(name)) FWatcher.addPath(name);
    }
    // Cleared before OnChanged, so a Postpone from inside the callback keeps its files for the
    // next round.
    FSignalled.clear();
    if (!changed.empty() && OnChanged) OnChanged(changed);
}

TrialLoad TryLoadStage(const std::string& title, const std::string& stagePath) {
    TrialLoad result;
    // A scratch application and form of their own, so the running ones stay untouched.
    TApplication app;
    app.Title = title;
    app.OnErrorBox = [&](const ErrorBox& box) {
        // Only the first error box is kept.
        if (!result.error) result.error = ErrorLine(box.error, stagePath) + " (" + box.text + ")";
    };
    // Every message box is answered with 1 and no dialog.
    app.OnMessageBox = [](const std::string&, const std::string&, int) { return 1; };
    TfmMain form(app);
    form.OnBitmapFileLoaded = [&](const std::string& name) { result.files.insert(StageDiskPath(name)); };
    // The stage loads in FormShow; any error box it raises is recorded above.
    app.Guard(&form.Timer, [&] { form.FormShow(); });
    // The scratch form is torn down before it leaves scope.
    form.FormDestroy();
    return result;
}
