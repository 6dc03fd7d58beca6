// Writes studio.html at build time: the studio's template filled with the studio's engine and
// worker, its bundled script, what a player page is made of (for Share), the licence notices,
// and the policy naming the script's hash, made by the same code as a player page's.
// usage: make_studio TEMPLATE OUT WEB_DIR BUNDLE_DIR PAGE_COMMON NOTICE...
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/author/Export.h"
#include "shell/author/PlayerPage.h"
#include "shell/platform/Files.h"

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "make_studio: %s\n", message.c_str());
    return 1;
}

// The player page's worker script: the text of its engine-worker element, without the engine.
std::string PlayerWorker(const std::string& page) {
    const std::optional<std::string_view> text = ScriptElementText(page, "<script type=\"text/plain\" id=\"engine-worker\">");
    if (!text) return {};
    std::string worker(*text);
    if (!ReplacePlaceholder(worker, "/*@@QUENWICK_ENGINE@@*/", "")) return {};
    return worker;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) return Fail("usage: make_studio TEMPLATE OUT WEB_DIR BUNDLE_DIR PAGE_COMMON NOTICE...");
    const std::filesystem::path web = argv[3], bundles = argv[4];
    std::string page, studioJs, studioWasm, playerPage, playerJs, playerWasm, common, script, extension;
    const std::pair<std::filesystem::path, std::string*> inputs[] = {
        {argv[1], &page},
        {web / "quenwick-studio-engine.js", &studioJs},
        {web / "quenwick-studio-engine.wasm", &studioWasm},
        {web / "page.html", &playerPage},
        {web / "quenwick-engine.js", &playerJs},
        {web / "quenwick-engine.wasm", &playerWasm},
        {argv[5], &common},
        {bundles / "studio.min.js", &script},
        {bundles / "worker-extension.min.js", &extension},
    };
    for (const auto& [file, bytes] : inputs)
        if (!ReadFileUpTo(file, *bytes)) return Fail("cannot read " + file.string());
    std::string notices;
    for (int i = 6; i < argc; ++i) {
        std::string text;
        if (!ReadFileUpTo(argv[i], text)) return Fail(std::string("cannot read ") + argv[i]);
        notices += text + "\n";
    }
    // Inside the page's opening comment.
    for (std::size_t at = notices.find("--"); at != std::string::npos; at = notices.find("--", at + 2)) notices.replace(at, 2, "- -");

    const std::string worker = PlayerWorker(playerPage);
    if (worker.empty()) return Fail("the player page has no worker script");
    const auto packed = [](const std::string& bytes) { return Base64(Gzip(bytes)); };
    if (!ReplacePlaceholder(page, "@@STUDIO_NOTICES@@", notices) ||
        !ReplacePlaceholder(page, "@@STUDIO_WORKER@@", InScriptElement(studioJs + "\n" + extension + "\n" + worker)) ||
        !ReplacePlaceholder(page, "@@STUDIO_WASM@@", packed(studioWasm)) || !ReplacePlaceholder(page, "@@PLAYER_PAGE@@", packed(playerPage)) ||
        !ReplacePlaceholder(page, "@@PLAYER_ENGINE@@", packed(playerJs)) || !ReplacePlaceholder(page, "@@PLAYER_WASM@@", packed(playerWasm)) ||
        // The page-side code shared with the player page first: the studio's script uses it.
        !ReplacePlaceholder(page, "@@STUDIO_SCRIPT@@", InScriptElement(common + "\n" + script)))
        return Fail("the studio's template lacks a placeholder");
    const std::string policy = ContentSecurityPolicy(page);
    if (policy.empty() || !ReplacePlaceholder(page, "@@STUDIO_CSP@@", policy)) return Fail("the studio's template has no script to name");
    if (const auto error = WriteWholeFile(argv[2], page)) return Fail("cannot write " + std::string(argv[2]) + ": " + *error);
    return 0;
}
