// The stage watch: which files a stage loads, when they change on disk, and a trial load that
// tells whether a reload would succeed before the running stage is touched.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

// The file on disk that a stage's name for it refers to (found as the game finds it), absolute
// and normalised; the name as given, made absolute, when there is none yet.
std::filesystem::path StageDiskPath(const std::string& name);

// Watches a set of files and reports the ones whose content changed, once they have been quiet
// for a moment (an editor's save is often several writes, or a new file renamed over the old).
class StageWatcher : public QObject {
    Q_OBJECT
public:
    explicit StageWatcher(QObject* parent = nullptr);

    void Add(const std::filesystem::path& file);
    // Reports these files again after the next quiet moment (the window was busy).
    void Postpone(const std::set<std::filesystem::path>& changed);

    std::function<void(const std::set<std::filesystem::path>& changed)> OnChanged;

    static constexpr int kQuietMs = 200;

private:
    using Stamp = std::optional<std::pair<std::filesystem::file_time_type, std::uintmax_t>>;
    static Stamp StampOf(const std::filesystem::path& file);
    void Settle();

    QFileSystemWatcher FWatcher;
    QTimer FQuiet;
    std::map<std::filesystem::path, Stamp> FFiles;
    std::set<std::filesystem::path> FSignalled;
};

// A load of the stage in the current folder on a form of its own, with boxes that record.
struct TrialLoad {
    std::optional<std::string> error;  // "PATH:LINE: error: cause (message.)", as on stderr
    std::set<std::filesystem::path> files;  // the bitmap files it loaded
};
// stagePath: the stage file as named from where the program started.
TrialLoad TryLoadStage(const std::string& title, const std::string& stagePath);
