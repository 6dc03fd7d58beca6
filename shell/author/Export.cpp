// The web export: the stage folder's files packed and compressed, the engine compressed, both
// written into the page's template as base64, the page written whole or not at all.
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
#include "shell/platform/Files.h"
#include "shell/platform/Text.h"

namespace fs = std::filesystem;

namespace {

// A stage folder larger than this is no page a browser should load.
constexpr std::uintmax_t kMaxStageBytes = std::uintmax_t{256} << 20;
// Marks a page this program wrote, so that exporting again may replace it.
constexpr const char* kGeneratorMark = "<meta name=\"generator\" content=\"quenwick --export-web\">";
constexpr const char* kPage = "index.html";

int Fail(const std::string& message) {
    std::fprintf(stderr, "quenwick: %s\n", message.c_str());
    return 2;
}

bool ReadWhole(const fs::path& file, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return !in.bad();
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

std::string Base64(const std::string& bytes) {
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

bool Replace(std::string& text, const std::string& placeholder, const std::string& with) {
    const std::size_t at = text.find(placeholder);
    if (at == std::string::npos) return false;
    text.replace(at, placeholder.size(), with);
    return true;
}

// Whether outDir may be written: it does not exist yet, is empty, or holds only an earlier export.
std::optional<std::string> CheckOutFolder(const fs::path& outDir) {
    std::error_code ec;
    if (!fs::exists(outDir, ec)) return std::nullopt;
    if (!fs::is_directory(outDir, ec)) return outDir.string() + " exists and is not a folder";
    for (fs::directory_iterator it(outDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string page;
        if (it->path().filename() != kPage || !ReadWhole(it->path(), page) || page.find(kGeneratorMark) == std::string::npos)
            return outDir.string() + " is not empty and holds no earlier export: name an empty or new folder";
    }
    if (ec) return "cannot read " + outDir.string() + ": " + ec.message();
    return std::nullopt;
}

// Every regular file below the current folder but those of outDir, packed as the page reads them:
// "QWS1", then for each its path (as UTF-8, "/" between folders) and its bytes, each after its
// length.
std::optional<std::string> PackStage(const fs::path& outDir, std::string& archive) {
    archive = "QWS1";
    std::uintmax_t total = 0;
    std::error_code ec;
    const fs::path outAbsolute = fs::weakly_canonical(outDir, ec);
    fs::recursive_directory_iterator it(".", fs::directory_options::skip_permission_denied, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code ignore;
        if (it->is_directory(ignore) && fs::weakly_canonical(it->path(), ignore) == outAbsolute) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(ignore)) continue;
        total += it->file_size(ignore);
        if (total > kMaxStageBytes) return "the stage folder holds more than 256 MiB: too much for a web page";
        std::string bytes;
        if (!ReadWhole(it->path(), bytes)) return "cannot read " + it->path().string();
        const std::string name = DecodeForDisplay(it->path().lexically_relative(".").generic_string());
        PutLe32(archive, static_cast<std::uint32_t>(name.size()));
        archive += name;
        PutLe32(archive, static_cast<std::uint32_t>(bytes.size()));
        archive += bytes;
    }
    if (ec) return "cannot read the stage folder: " + ec.message();
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> FindWebEngine() {
    std::error_code ec;
    for (const fs::path& dir : {ProgramFolder() / "web", InstalledDataFolder() / "web"})
        if (fs::exists(dir / "quenwick-engine.wasm", ec) && fs::exists(dir / "page.html", ec)) return dir.lexically_normal();
    return std::nullopt;
}

int ExportWeb(const fs::path& outDir, const fs::path& engineDir) {
    if (!HasStageFile(".")) return Fail("there is no Stage4.dat in " + fs::current_path().string());
    if (const auto problem = CheckOutFolder(outDir)) return Fail(*problem);

    std::string page, engineJs, engineWasm;
    if (!ReadWhole(engineDir / "page.html", page) || !ReadWhole(engineDir / "quenwick-engine.js", engineJs) ||
        !ReadWhole(engineDir / "quenwick-engine.wasm", engineWasm))
        return Fail("cannot read the web engine in " + engineDir.string());
    std::string archive;
    if (const auto problem = PackStage(outDir, archive)) return Fail(*problem);

    // The engine's script inside the page's script element: no "</script" may end it early.
    for (std::size_t at = engineJs.find("</script"); at != std::string::npos; at = engineJs.find("</script", at + 2))
        engineJs.replace(at, 2, "<\\/");
    const std::string wasm = Gzip(engineWasm);
    const std::string stage = Gzip(archive);
    if (wasm.empty() || stage.empty()) return Fail("cannot compress the page's content");
    if (!Replace(page, "/*@@QUENWICK_ENGINE@@*/", engineJs) || !Replace(page, "@@QUENWICK_WASM@@", Base64(wasm)) ||
        !Replace(page, "@@QUENWICK_STAGE@@", Base64(stage)))
        return Fail("the page's template in " + engineDir.string() + " is damaged");

    // Written beside its place, then moved there: a failure leaves no half-written page.
    std::error_code ec;
    const bool created = !fs::exists(outDir, ec);
    fs::create_directories(outDir, ec);
    if (ec) return Fail("cannot make " + outDir.string() + ": " + ec.message());
    const fs::path temp = outDir / (std::string(kPage) + ".part");
    const auto undo = [&] {
        std::error_code ignore;
        fs::remove(temp, ignore);
        if (created) fs::remove(outDir, ignore);
    };
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << page;
        out.close();
        if (!out) {
            undo();
            return Fail("cannot write " + (outDir / kPage).string());
        }
    }
    fs::rename(temp, outDir / kPage, ec);
    if (ec) {
        undo();
        return Fail("cannot write " + (outDir / kPage).string() + ": " + ec.message());
    }
    return 0;
}
