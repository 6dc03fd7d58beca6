// Finding a stage's files on a case-sensitive disk the way Windows finds them, and reading them
// whole without ever blocking on something that is not a regular file.
#include "shell/platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "shell/platform/Errors.h"
#include "shell/platform/Text.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// A name on disk as its folded text, for matching without regard to letter case.
std::string FoldedDiskName(const fs::path& p) { return FoldUtf8(DecodeForDisplay(p.filename().native())); }

// The entry of folder dir that matches part: itself when it exists as written, else the
// entry equal to it without regard to case (the byte-wise first of several, so the choice
// does not depend on the order in which the disk lists them).
std::optional<fs::path> MatchPart(const fs::path& dir, const std::string& part) {
    const fs::path exact = dir / part;
    if (Exists(exact)) return exact;  // "." and ".." too: they always exist

    const std::string wanted = FoldUtf8(part);
    std::optional<fs::path> best;
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& entry = it->path();
        if (FoldedDiskName(entry) != wanted) continue;
        const fs::path candidate = dir / entry.filename();
        if (!best || candidate.native() < best->native()) best = candidate;
    }
    return best;
}

}  // namespace

std::optional<fs::path> FindStageFile(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (Exists(fs::path(name))) return fs::path(name);

    // Decode before splitting: in Shift-JIS, 0x5C can be the second byte of a character.
    const std::string decoded = DecodeForDisplay(name);
    std::vector<std::string> parts;
    std::string part;
    for (char c : decoded) {
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    if (parts.empty()) return std::nullopt;

    fs::path path = (decoded.front() == '\\' || decoded.front() == '/') ? fs::path("/") : fs::path();
    for (const std::string& p : parts) {
        auto next = MatchPart(path, p);
        if (!next) return std::nullopt;
        path = std::move(*next);
    }
    return path;
}

namespace {

// ReadStageFile, and with refuseLarger a file of more than maxBytes is refused instead of cut.
std::string ReadFile(const std::string& name, std::size_t maxBytes, bool* truncated, fs::path* found, bool refuseLarger) {
    if (truncated) *truncated = false;
    const auto path = FindStageFile(name);
    std::error_code ec;
    if (!path) {
        // Where it was looked for: the name as Windows would take it ("\" between folders), from
        // the current folder.
        std::string wanted = DecodeForDisplay(name);
        std::replace(wanted.begin(), wanted.end(), '\\', '/');
        throw EFOpenError(name, name.empty() ? "the file name is empty" : "there is no such file",
                          fs::path(wanted).lexically_normal().string());
    }
    const std::string disk = path->lexically_normal().string();
    if (found) *found = disk;
    // Opening a pipe would block and reading a device may never end: only regular files
    // (links followed) are read.
    const fs::file_status status = fs::status(*path, ec);
    if (ec || !fs::is_regular_file(status))
        throw EFOpenError(name, fs::is_directory(status) ? "it is a folder, not a file" : "it is no ordinary file", disk);
    std::ifstream in(*path, std::ios::binary);
    if (!in) throw EFOpenError(name, "it cannot be read (" + std::string(std::strerror(errno)) + ")", disk);

    std::string bytes;
    const auto size = fs::file_size(*path, ec);
    if (refuseLarger && !ec && size > maxBytes) throw EFileTooLarge(name, size, maxBytes, disk);
    if (!ec && size > 0) {
        // The usual case: one read of the size the file says it has.
        bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(size, maxBytes)));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        if (in.bad()) throw EFOpenError(name, "it cannot be read", disk);
        in.clear();
    }
    // Then read on in chunks rather than trusting the size: files under /proc say 0 and are not
    // empty, and a file may have grown since.
    while (bytes.size() < maxBytes) {
        const std::size_t start = bytes.size();
        bytes.resize(start + std::min(kReadChunk, maxBytes - start));
        in.read(bytes.data() + start, static_cast<std::streamsize>(bytes.size() - start));
        bytes.resize(start + static_cast<std::size_t>(in.gcount()));
        if (in.eof()) break;
        if (!in) throw EFOpenError(name, "it cannot be read", disk);
    }
    const bool more = bytes.size() == maxBytes && in.peek() != std::ifstream::traits_type::eof();
    if (refuseLarger && more) throw EFileTooLarge(name, 0, maxBytes, disk);  // its size is not known
    if (truncated) *truncated = more;
    return bytes;
}

}  // namespace

std::string ReadStageFile(const std::string& name, std::size_t maxBytes, bool* truncated, fs::path* found) {
    return ReadFile(name, maxBytes, truncated, found, false);
}

std::string ReadFileAtMost(const std::string& name, std::size_t maxBytes) {
    return ReadFile(name, maxBytes, nullptr, nullptr, true);
}

namespace {

// The temporary name beside file: "." + its name + "." + six characters that mkstemp fills in.
constexpr std::size_t kTempRandom = 6;
std::string TempPrefix(const fs::path& file) { return "." + file.filename().string() + "."; }

// Writes all of bytes to fd; false with errno set when the system refuses.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

WholeFile::~WholeFile() { Abandon(); }

std::optional<std::string> WholeFile::Open(const fs::path& file) {
    Abandon();
    FFile = file;
    FError = 0;
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return std::string(std::strerror(EISDIR));
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a pipe: no temporary file can stand in for it.
        FFd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        if (FFd < 0) return std::string(std::strerror(errno));
        return std::nullopt;
    }
    fs::path temp = file;
    temp.replace_filename(TempPrefix(file) + std::string(kTempRandom, 'X'));
    FTemp = temp.string();
    FFd = ::mkstemp(FTemp.data());
    if (FFd < 0) {
        const int error = errno;
        FTemp.clear();
        return std::string(std::strerror(error));
    }
    // The mode a new file gets (mkstemp's is the owner's only), or the one the file had.
    if (exists) {
        FMode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        FMode = 0666 & ~mask;
    }
    return std::nullopt;
}

bool WholeFile::Write(std::string_view bytes) {
    if (FFd < 0 || FError != 0) return false;
    if (!WriteAll(FFd, bytes)) FError = errno;
    return FError == 0;
}

std::optional<std::string> WholeFile::Finish() {
    if (FFd < 0) return std::string(std::strerror(EBADF));
    if (FError == 0 && !FTemp.empty() && ::fchmod(FFd, FMode) != 0) FError = errno;
    if (::close(FFd) != 0 && FError == 0) FError = errno;
    FFd = -1;
    if (FError == 0 && !FTemp.empty() && ::rename(FTemp.c_str(), FFile.c_str()) != 0) FError = errno;
    if (FError == 0) {
        FTemp.clear();
        return std::nullopt;
    }
    const int error = FError;
    Abandon();
    return std::string(std::strerror(error));
}

void WholeFile::Abandon() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    if (!FTemp.empty()) ::unlink(FTemp.c_str());
    FTemp.clear();
}

std::optional<std::string> WriteWholeFile(const fs::path& file, std::string_view bytes) {
    WholeFile out;
    if (auto error = out.Open(file)) return error;
    out.Write(bytes);
    return out.Finish();
}

std::optional<std::string> MadeFolders::Make(const fs::path& path) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = path; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.insert(missing.begin(), p);
        if (p == p.parent_path()) break;
    }
    for (const fs::path& folder : missing) {
        fs::create_directory(folder, ec);
        if (ec) {
            Remove();
            return folder.string() + ": " + ec.message();
        }
        FMade.push_back(folder);
    }
    return std::nullopt;
}

void MadeFolders::Remove() {
    std::error_code ignore;
    for (auto it = FMade.rbegin(); it != FMade.rend(); ++it) fs::remove(*it, ignore);
    FMade.clear();
}

bool IsLeftoverOfWrite(const fs::path& entry, const fs::path& file) {
    const std::string name = entry.filename().string();
    const std::string prefix = TempPrefix(file);
    return name.size() == prefix.size() + kTempRandom && name.starts_with(prefix);
}
