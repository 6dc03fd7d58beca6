// The web export: the stage's files packed and compressed, the engine compressed, both written
// into the page's template as base64 with the page's title and its Content-Security-Policy, and
// the page written whole or not at all.
#include "shell/author/Export.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "shell/Installed.h"
#include "shell/author/CarriedFiles.h"
#include "shell/author/PlayerPage.h"
#include "shell/platform/Files.h"
#include "shell/platform/Text.h"

namespace fs = std::filesystem;

namespace {

// This is the one file the export writes, and the one name CheckOutFolder lets an earlier export
// leave in the folder.
constexpr const char* kPage = "index.html";

// Every refusal prints one line prefixed "quenwick: " on stderr and yields 2, the exit status
// ExportWeb returns.
int Fail(const std::string& message) {
    std::fprintf(stderr, "quenwick: %s\n", message.c_str());
    return 2;
}

// Whether outDir may be written: it does not exist yet, is empty, or holds only an earlier export
// (and what an export cut short left of its write).
std::optional<std::string> CheckOutFolder(const fs::path& outDir) {
    // A path that does not exist passes, since WritePage makes it later. Each entry must be a
    // leftover of an earlier write of index.html, or index.html itself holding kGeneratorMark.
    // Anything else, a subfolder included, makes the folder refused.
    std::error_code ec;
    if (!fs::exists(outDir, ec)) return std::nullopt;
    if (!fs::is_directory(outDir, ec)) return outDir.string() + " exists and is not a folder";
    for (fs::directory_iterator it(outDir, ec), end; !ec && it != end; it.increment(ec)) {
        if (IsLeftoverOfWrite(it->path(), outDir / kPage)) continue;
        std::string page;
        if (it->path().filename() != kPage || !ReadFileUpTo(it->path(), page) || page.find(kGeneratorMark) == std::string::npos)
            return outDir.string() + " is not empty and holds no earlier export: name an empty or new folder";
    }
    // An error while listing ends the loop early, so it is reported here rather than being taken
    // as an empty folder.
    if (ec) return "cannot read " + outDir.string() + ": " + ec.message();
    return std::nullopt;
}

// Writes the page into outDir, making the folders it lacks; on failure removes what it made and
// returns why.
std::optional<std::string> WritePage(const fs::path& outDir, const std::string& page) {
    // MadeFolders records only the folders it creates, so Remove after a failed write takes away
    // those and never a folder that was already there.
    MadeFolders made;
    if (const auto error = made.Make(outDir)) return "cannot make " + *error;
    if (const auto error = WriteWholeFile(outDir / kPage, page)) {
        made.Remove();
        return "cannot write " + (outDir / kPage).string() + ": " + *error;
    }
    // What earlier exports that were cut short left.
    std::error_code ec;
    // Leftovers are swept only after the new page is written. The loop stops at the first error, a
    // failed removal included, and the export still succeeds.
    for (fs::directory_iterator it(outDir, ec), end; !ec && it != end; it.increment(ec))
        if (IsLeftoverOfWrite(it->path(), outDir / kPage)) fs::remove(it->path(), ec);
    return std::nullopt;
}

}  // namespace

// windowBits 15 + 16 asks zlib for a gzip header and trailer. The output buffer is sized by
// deflateBound, so one deflate call with Z_FINISH is expected to reach Z_STREAM_END, and anything
// short of that returns empty.
std::string Gzip(const std::string& bytes) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&z, bytes.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    // total_out is how much deflate wrote; the buffer is cut to it before the check, so the
    // success path returns just the stream.
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

std::optional<fs::path> FindWebEngine() {
    std::error_code ec;
    for (const fs::path& dir : {ProgramFolder() / "web", InstalledDataFolder() / "web"})
        if (fs::exists(dir / "quenwick-engine.wasm", ec) && fs::exists(dir / "page.html", ec)) return dir.lexically_normal();
    return std::nullopt;
}

int ExportWeb(const fs::path& outDir, const fs::path& engineDir, const std::optional<std::string>& title,
              const std::optional<std::string>& replay) {
    // The folder is checked and the carried files found before anything is read or written, so a
    // refusal here leaves the disk as it was.
    if (const auto problem = CheckOutFolder(outDir)) return Fail(*problem);
    const CarriedFiles carried = FindCarriedFiles();
    if (!carried.refusal.empty()) return Fail(carried.refusal);

    std::string page, engineJs, engineWasm;
    if (!ReadFileUpTo(engineDir / "page.html", page) || !ReadFileUpTo(engineDir / "quenwick-engine.js", engineJs) ||
        !ReadFileUpTo(engineDir / "quenwick-engine.wasm", engineWasm))
        return Fail("cannot read the web engine in " + engineDir.string());
    std::string archive;
    if (const auto problem = PackCarriedFiles(carried.files, archive)) return Fail(*problem);

    const std::string wasm = Gzip(engineWasm);
    const std::string stage = Gzip(archive);
    // A gzip stream always has a header, so Gzip gives empty only when zlib fails.
    if (wasm.empty() || stage.empty()) return Fail("cannot compress the page's content");
    // With no title given, the page is named after the current folder, decoded for display.
    const std::string pageTitle = title ? *title : DecodeForDisplay(fs::current_path().filename().string());
    const std::optional<std::string> filled = FillPlayerPage(std::move(page), std::move(engineJs), wasm, stage, pageTitle, replay);
    // FillPlayerPage fails only when a placeholder or the bare script element is missing, so its
    // failure is reported as a damaged template.
    if (!filled) return Fail("the page's template in " + engineDir.string() + " is damaged");
    page = *filled;

    if (const auto problem = WritePage(outDir, page)) return Fail(*problem);

    // What the page carries.
    std::uintmax_t total = 0;
    std::size_t count = 0;
    std::size_t width = 0;
    // The column width counts folder names too, though folders are neither listed nor counted. Two
    // files of 10 and 20 bytes end with "2 files, 30 bytes in all".
    for (const CarriedFile& f : carried.files) width = std::max(width, f.name.size());
    for (const CarriedFile& f : carried.files) {
        if (f.name.ends_with("/")) continue;
        std::printf("%-*s %12ju bytes\n", static_cast<int>(width), f.name.c_str(), f.size);
        total += f.size;
        ++count;
    }
    std::printf("%zu %s, %ju bytes in all; the page %s: %zu bytes\n", count, count == 1 ? "file" : "files", total,
                (outDir / kPage).string().c_str(), page.size());
    // The size in MB is rounded up, so a page one byte over 32 MiB is reported as 33 MB. The
    // warning does not change the exit status.
    if (page.size() > kPhonePageBytes)
        std::fprintf(stderr, "quenwick: warning: the page is %ju MB; phones may not open a page over %ju MB\n",
                     static_cast<std::uintmax_t>((page.size() + (1 << 20) - 1) >> 20), kPhonePageBytes >> 20);
    return 0;
}
