// The web export: the stage's files packed and compressed, the engine compressed, both written
// into the page's template as base64 with the page's title and its Content-Security-Policy, and
// the page written whole or not at all.
#include "shell/author/Export.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "shell/Installed.h"
#include "shell/author/CarriedFiles.h"
#include "shell/author/Sha256.h"
#include "shell/platform/Files.h"
#include "shell/platform/Text.h"

namespace fs = std::filesystem;

namespace {

// Marks a page this program wrote, so that exporting again may replace it.
constexpr const char* kGeneratorMark = "<meta name=\"generator\" content=\"quenwick --export-web\">";
constexpr const char* kPage = "index.html";

int Fail(const std::string& message) {
    std::fprintf(stderr, "quenwick: %s\n", message.c_str());
    return 2;
}

// Reads at most limit bytes of a file; false when it cannot be read or holds more.
bool ReadWhole(const fs::path& file, std::string& bytes, std::uintmax_t limit = UINTMAX_MAX) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return !in.bad() && bytes.size() <= limit;
}

void PutLe32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// gzip, which the browser's DecompressionStream reads.
std::string Gzip(const std::string& bytes) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&z, bytes.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                                static_cast<unsigned char>(bytes[i + 2]);
        for (int k = 3; k >= 0; --k) out += kDigits[(v >> (6 * k)) & 63];
    }
    if (i < bytes.size()) {
        std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Text for an HTML element or attribute.
std::string EscapeHtml(std::string_view text) {
    std::string out;
    for (char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += ch;
        }
    }
    return out;
}

bool Replace(std::string& text, const std::string& placeholder, const std::string& with) {
    const std::size_t at = text.find(placeholder);
    if (at == std::string::npos) return false;
    text.replace(at, placeholder.size(), with);
    return true;
}

// The policy the page runs under: only its own script (by its hash), its WebAssembly and its
// worker (made from a blob: URL); nothing loaded from anywhere. The template's one script element
// without attributes is the page's script; the others hold data and are never run. Empty when the
// template has no such script.
std::string ContentSecurityPolicy(const std::string& page) {
    const std::string open = "<script>";
    const std::size_t start = page.find(open);
    if (start == std::string::npos) return {};
    const std::size_t end = page.find("</script>", start);
    if (end == std::string::npos) return {};
    const auto hash = Sha256(std::string_view(page).substr(start + open.size(), end - start - open.size()));
    return "default-src 'none'; script-src 'sha256-" +
           Base64(std::string_view(reinterpret_cast<const char*>(hash.data()), hash.size())) +
           "' 'wasm-unsafe-eval'; worker-src blob:; style-src 'unsafe-inline'; img-src data: blob:; base-uri 'none'; "
           "form-action 'none'";
}

// Whether outDir may be written: it does not exist yet, is empty, or holds only an earlier export
// (and what an export cut short left of its write).
std::optional<std::string> CheckOutFolder(const fs::path& outDir) {
    std::error_code ec;
    if (!fs::exists(outDir, ec)) return std::nullopt;
    if (!fs::is_directory(outDir, ec)) return outDir.string() + " exists and is not a folder";
    for (fs::directory_iterator it(outDir, ec), end; !ec && it != end; it.increment(ec)) {
        if (IsLeftoverOfWrite(it->path(), outDir / kPage)) continue;
        std::string page;
        if (it->path().filename() != kPage || !ReadWhole(it->path(), page) || page.find(kGeneratorMark) == std::string::npos)
            return outDir.string() + " is not empty and holds no earlier export: name an empty or new folder";
    }
    if (ec) return "cannot read " + outDir.string() + ": " + ec.message();
    return std::nullopt;
}

// The files packed as the page reads them: "QWS1", then for each its name and its bytes, each
// after its length (32 bits, little-endian). A name that ends with "/" is a folder.
std::optional<std::string> Pack(const std::vector<CarriedFile>& files, std::string& archive) {
    archive = "QWS1";
    for (const CarriedFile& f : files) {
        std::string bytes;
        if (!f.name.ends_with("/") && !ReadWhole(f.disk, bytes, kMaxCarriedBytes))
            return "cannot read " + f.disk.string();
        PutLe32(archive, static_cast<std::uint32_t>(f.name.size()));
        archive += f.name;
        PutLe32(archive, static_cast<std::uint32_t>(bytes.size()));
        archive += bytes;
        if (archive.size() > kMaxCarriedBytes + (std::uintmax_t{1} << 20))
            return "the stage's files came to more than 256 MiB while they were read: too much for a web page";
    }
    return std::nullopt;
}

// Writes the page into outDir, making the folders it lacks; on failure removes what it made and
// returns why.
std::optional<std::string> WritePage(const fs::path& outDir, const std::string& page) {
    MadeFolders made;
    if (const auto error = made.Make(outDir)) return "cannot make " + *error;
    if (const auto error = WriteWholeFile(outDir / kPage, page)) {
        made.Remove();
        return "cannot write " + (outDir / kPage).string() + ": " + *error;
    }
    // What earlier exports that were cut short left.
    std::error_code ec;
    for (fs::directory_iterator it(outDir, ec), end; !ec && it != end; it.increment(ec))
        if (IsLeftoverOfWrite(it->path(), outDir / kPage)) fs::remove(it->path(), ec);
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> FindWebEngine() {
    std::error_code ec;
    for (const fs::path& dir : {ProgramFolder() / "web", InstalledDataFolder() / "web"})
        if (fs::exists(dir / "quenwick-engine.wasm", ec) && fs::exists(dir / "page.html", ec)) return dir.lexically_normal();
    return std::nullopt;
}

int ExportWeb(const fs::path& outDir, const fs::path& engineDir, const std::optional<std::string>& title,
              const std::optional<std::string>& replay) {
    if (const auto problem = CheckOutFolder(outDir)) return Fail(*problem);
    const CarriedFiles carried = FindCarriedFiles();
    if (!carried.refusal.empty()) return Fail(carried.refusal);

    std::string page, engineJs, engineWasm;
    if (!ReadWhole(engineDir / "page.html", page) || !ReadWhole(engineDir / "quenwick-engine.js", engineJs) ||
        !ReadWhole(engineDir / "quenwick-engine.wasm", engineWasm))
        return Fail("cannot read the web engine in " + engineDir.string());
    std::string archive;
    if (const auto problem = Pack(carried.files, archive)) return Fail(*problem);

    // The engine's script inside the page's script element: no "</script" may end it early.
    for (std::size_t at = engineJs.find("</script"); at != std::string::npos; at = engineJs.find("</script", at + 2))
        engineJs.replace(at, 2, "<\\/");
    const std::string wasm = Gzip(engineWasm);
    const std::string stage = Gzip(archive);
    if (wasm.empty() || stage.empty()) return Fail("cannot compress the page's content");
    const std::string policy = ContentSecurityPolicy(page);
    const std::string pageTitle = title ? *title : DecodeForDisplay(fs::current_path().filename().string());
    if (policy.empty() || !Replace(page, "@@QUENWICK_CSP@@", policy) ||
        !Replace(page, "@@QUENWICK_TITLE@@", EscapeHtml(pageTitle)) || !Replace(page, "/*@@QUENWICK_ENGINE@@*/", engineJs) ||
        !Replace(page, "@@QUENWICK_WASM@@", Base64(wasm)) || !Replace(page, "@@QUENWICK_STAGE@@", Base64(stage)) ||
        !Replace(page, "@@QUENWICK_REPLAY@@", replay ? Base64(*replay) : std::string()))
        return Fail("the page's template in " + engineDir.string() + " is damaged");

    if (const auto problem = WritePage(outDir, page)) return Fail(*problem);

    // What the page carries.
    std::uintmax_t total = 0;
    std::size_t count = 0;
    std::size_t width = 0;
    for (const CarriedFile& f : carried.files) width = std::max(width, f.name.size());
    for (const CarriedFile& f : carried.files) {
        if (f.name.ends_with("/")) continue;
        std::printf("%-*s %12ju bytes\n", static_cast<int>(width), f.name.c_str(), f.size);
        total += f.size;
        ++count;
    }
    std::printf("%zu %s, %ju bytes in all; the page %s: %zu bytes\n", count, count == 1 ? "file" : "files", total,
                (outDir / kPage).string().c_str(), page.size());
    if (page.size() > kPhonePageBytes)
        std::fprintf(stderr, "quenwick: warning: the page is %ju MB; phones may not open a page over %ju MB\n",
                     static_cast<std::uintmax_t>((page.size() + (1 << 20) - 1) >> 20), kPhonePageBytes >> 20);
    return 0;
}
