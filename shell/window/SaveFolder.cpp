// The folder for saved pictures: the start folder, the user's pictures folder, the home folder.
#include "shell/window/SaveFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int kAskTimeoutMs = 3000;

// The user's pictures folder as the desktop's user-dirs settings name it: from `xdg-user-dir`
// where it is installed, else read from the same settings by Qt.
fs::path UserPicturesFolder() {
    QProcess ask;
    ask.start(QStringLiteral("xdg-user-dir"), {QStringLiteral("PICTURES")}, QIODevice::ReadOnly);
    if (ask.waitForStarted(kAskTimeoutMs)) {
        if (ask.waitForFinished(kAskTimeoutMs) && ask.exitStatus() == QProcess::NormalExit && ask.exitCode() == 0)
            return fs::path(QString::fromLocal8Bit(ask.readAllStandardOutput()).trimmed().toStdString());
        ask.kill();
        ask.waitForFinished(kAskTimeoutMs);
        return {};
    }
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdString();
}

}  // namespace

bool CanMakeFilesIn(const fs::path& folder) {
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return false;
    std::string probe = (folder / ".quenwick-write-test-XXXXXX").string();
    const int fd = mkstemp(probe.data());
    if (fd < 0) return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

fs::path SaveFolder(const fs::path& startFolder) {
    if (CanMakeFilesIn(startFolder)) return startFolder;
    const fs::path pictures = UserPicturesFolder();
    if (pictures.is_absolute() && CanMakeFilesIn(pictures)) return pictures;
    return QDir::homePath().toStdString();
}

fs::path StampedFile(const fs::path& folder, const std::string& extension) {
    const std::string stamp =
        "quenwick-" + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    fs::path file = folder / (stamp + "." + extension);
    std::error_code ec;
    for (int n = 2; fs::exists(file, ec); ++n) file = folder / (stamp + "-" + std::to_string(n) + "." + extension);
    return file;
}
