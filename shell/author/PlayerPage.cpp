// The player page's template filled in, and the stage's files packed for it.
#include "shell/author/PlayerPage.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include "shell/author/Sha256.h"

namespace {

// Bytes are written low byte first, so 5 goes out as the bytes 5, 0, 0, 0.
void PutLe32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

// Only the first occurrence is replaced, and the inserted text is not searched again.
bool ReplacePlaceholder(std::string& text, std::string_view placeholder, std::string_view with) {
    const std::size_t at = text.find(placeholder);
    if (at == std::string::npos) return false;
    text.replace(at, placeholder.size(), with);
    return true;
}

// Each "</script" becomes "<\/script", which no longer closes the element. The search resumes past
// the inserted backslash, so "a</script>" gives "a<\/script>".
std::string InScriptElement(std::string text) {
    for (std::size_t at = text.find("</script"); at != std::string::npos; at = text.find("</script", at + 2))
        text.replace(at, 2, "<\\/");
    return text;
}

// openTag is matched exactly, so "<script>" passes over "<script src=...>". The text runs to the
// first "</script>" after it and is a view into page, valid only while page is.
std::optional<std::string_view> ScriptElementText(std::string_view page, std::string_view openTag) {
    const std::size_t start = page.find(openTag);
    if (start == std::string_view::npos) return std::nullopt;
    const std::size_t end = page.find("</script>", start);
    if (end == std::string_view::npos) return std::nullopt;
    return page.substr(start + openTag.size(), end - start - openTag.size());
}

// The whole file is read before its size is compared with limit, and bytes keeps what was read
// even when false comes back for size.
bool ReadFileUpTo(const std::filesystem::path& file, std::string& bytes, std::uintmax_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return !in.bad() && bytes.size() <= limit;
}

// Each three bytes become four digits. A tail of one byte gives two digits and "==", and a tail of
// two bytes gives three digits and "=". For example, the one byte 0x4D gives "TQ==".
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

// All five characters that can end text or a quoted attribute are replaced, so the result fits
// inside either kind of quote.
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

// The "QWS1" tag is written only when the archive is empty, so every later file goes after it.
void AddToArchive(std::string& archive, std::string_view name, std::string_view bytes) {
    if (archive.empty()) archive = "QWS1";
    PutLe32(archive, static_cast<std::uint32_t>(name.size()));
    archive += name;
    PutLe32(archive, static_cast<std::uint32_t>(bytes.size()));
    archive += bytes;
}

// archive is reset first, so a reused string never keeps an older archive, and a folder entry
// reads nothing and is stored with zero bytes. Each file is capped at kMaxCarriedBytes when read,
// and the whole archive is checked after each file against kMaxCarriedBytes plus 1 MiB, leaving
// room for the names and length fields.
std::optional<std::string> PackCarriedFiles(const std::vector<CarriedFile>& files, std::string& archive) {
    archive = "QWS1";
    for (const CarriedFile& f : files) {
        std::string bytes;
        if (!f.name.ends_with("/") && !ReadFileUpTo(f.disk, bytes, kMaxCarriedBytes)) return "cannot read " + f.disk.string();
        AddToArchive(archive, f.name, bytes);
        if (archive.size() > kMaxCarriedBytes + (std::uintmax_t{1} << 20))
            return "the stage's files came to more than 256 MiB while they were read: too much for a web page";
    }
    return std::nullopt;
}

// The hash covers exactly the text between the first bare "<script>" and its "</script>" in the
// page as given. The SHA-256 digest goes into the policy in base64 as a 'sha256-' source.
std::string ContentSecurityPolicy(const std::string& page) {
    const std::optional<std::string_view> script = ScriptElementText(page, "<script>");
    if (!script) return {};
    const auto hash = Sha256(*script);
    return "default-src 'none'; script-src 'sha256-" +
           Base64(std::string_view(reinterpret_cast<const char*>(hash.data()), hash.size())) +
           "' 'wasm-unsafe-eval'; worker-src blob:; style-src 'unsafe-inline'; img-src data: blob:; base-uri 'none'; "
           "form-action 'none'";
}

std::optional<std::string> FillPlayerPage(std::string page, std::string engineJs, std::string_view wasmGzip,
                                          std::string_view stageGzip, const std::string& title,
                                          const std::optional<std::string>& replay) {
    // The engine is made fit for its script element before it goes in.
    engineJs = InScriptElement(std::move(engineJs));
    // The policy is taken from the template before any placeholder is filled. An empty policy
    // fails the page just as a missing placeholder does.
    const std::string policy = ContentSecurityPolicy(page);
    // The placeholders are filled in this order, and each must be found. A page with no replay
    // still needs its replay placeholder, which is then emptied.
    if (policy.empty() || !ReplacePlaceholder(page, "@@QUENWICK_CSP@@", policy) || !ReplacePlaceholder(page, "@@QUENWICK_TITLE@@", EscapeHtml(title)) ||
        !ReplacePlaceholder(page, "/*@@QUENWICK_ENGINE@@*/", engineJs) || !ReplacePlaceholder(page, "@@QUENWICK_WASM@@", Base64(wasmGzip)) ||
        !ReplacePlaceholder(page, "@@QUENWICK_STAGE@@", Base64(stageGzip)) ||
        !ReplacePlaceholder(page, "@@QUENWICK_REPLAY@@", replay ? Base64(*replay) : std::string()))
        return std::nullopt;
    return page;
}
