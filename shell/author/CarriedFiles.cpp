// Choosing the files a stage's web page carries: the tokens of the stage's lines, looked up as the
// engine looks them up, each file kept only when it lies inside the stage folder.
#include "shell/author/CarriedFiles.h"

#include <deque>
#include <optional>
#include <system_error>
#include <unordered_set>

#include "game/MainForm.h"
#include "game/StageFile.h"
#include "script/Tokens.h"
#include "shell/platform/Errors.h"
#include "shell/platform/Files.h"
#include "shell/platform/Text.h"

namespace fs = std::filesystem;

namespace {

// A text to cut into tokens, and the stage line it stands on.
struct Text {
    std::string text;
    std::size_t line;
};

// Whether path lies in folder or below it; both canonical.
bool Within(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
        if (p == path.end() || *p != *f) return false;
    return true;
}

class Chooser {
public:
    explicit Chooser(std::uintmax_t maxBytes) : FMaxBytes(maxBytes) {
        std::error_code ec;
        FFolder = fs::canonical(".", ec);
        if (ec) FResult.refusal = "cannot read the stage folder: " + ec.message();
    }

    CarriedFiles Choose() {
        if (!FResult.refusal.empty()) return std::move(FResult);
        const std::string stageName = StageFileName(kStageName);
        const std::optional<fs::path> stage = FindStageFile(stageName);
        std::error_code ec;
        if (!stage || !fs::is_regular_file(fs::status(*stage, ec)))
            return Refuse("there is no " + stageName + " in " + fs::current_path().string());
        FStagePath = stage->filename().string();
        if (!Carry(*stage, stageName, 0)) return std::move(FResult);
        std::string content;
        try {
            content = ReadStageFile(stage->string(), FMaxBytes);
        } catch (const EFOpenError& e) {
            return Refuse("cannot read " + FStagePath + ": " + e.Cause());
        }
        // The lines that can run, then the tokens of each text, level by level.
        std::deque<Text> texts;
        ForEachBlockLine(
            content, [](const TagLine&, TagBlock, std::size_t, std::string_view, bool) {},
            [&](std::string_view line, std::size_t number) {
                if (FSeen.emplace(line).second) texts.push_back({std::string(line), number});
            });
        TokenList tokens;
        for (; !texts.empty(); texts.pop_front()) {
            Tokenise(texts.front().text, tokens);
            if (tokens.count == 0) continue;
            ApplyEqualsRule(tokens);
            for (int i = 0; i < tokens.count; ++i) {
                if (tokens[i].empty() || !FSeen.emplace(tokens[i]).second) continue;
                const std::string token(tokens[i]);
                if (const std::optional<fs::path> file = FindStageFile(token); file && !Carry(*file, token, texts.front().line))
                    return std::move(FResult);
                texts.push_back({token, texts.front().line});
            }
        }
        return std::move(FResult);
    }

private:
    CarriedFiles Refuse(std::string why) {
        FResult.files.clear();
        FResult.refusal = std::move(why);
        return std::move(FResult);
    }

    // Where a refusal names the token: "Stage4.dat:12: NAME".
    std::string Where(const std::string& token, std::size_t line) const {
        return (line > 0 ? FStagePath + ":" + std::to_string(line) + ": " : std::string()) + DecodeForDisplay(token);
    }

    // Adds the file that token names and that the lookup found at path, when it is a file the
    // engine can load; false, with the refusal, when it lies outside the folder.
    bool Carry(const fs::path& path, const std::string& token, std::size_t line) {
        std::error_code ec;
        // Only regular files are loaded (links followed); a folder or a device named is no file.
        if (!fs::is_regular_file(fs::status(path, ec))) return true;
        const fs::path real = fs::canonical(path, ec);
        if (ec) {
            FResult.refusal = "cannot read " + Where(token, line) + ": " + ec.message();
            return false;
        }
        const auto refuse = [&](const std::string& how) {
            FResult.refusal = Where(token, line) + " reaches " + real.string() + how + ", outside the stage folder" +
                              ": a page carries only the folder's own files; copy the file into the folder and name it "
                              "from there";
            return false;
        };
        if (path.is_absolute()) return refuse("");
        // A ".." leaves the folder as the name reads, or through a linked folder it passes.
        int depth = 0;
        bool climbs = false;
        for (const fs::path& part : path) {
            if (part == "..") {
                climbs = true;
                if (--depth < 0) return refuse("");
            } else if (part != "." && !part.empty()) {
                ++depth;
            }
        }
        const fs::path name = path.lexically_normal();
        if (!Within(real, FFolder) || (climbs && real != FFolder / name)) return refuse(" through a link");
        const std::string carried = DecodeForDisplay(name.generic_string());
        if (!FCarried.insert(carried).second) return true;
        // The folders a name with ".." passes through must be there in the page too.
        if (climbs) {
            fs::path folder;
            for (const fs::path& part : path.parent_path()) {
                if (part == "..") folder = folder.parent_path();
                if (part == ".." || part == "." || part.empty()) continue;
                folder /= part;
                const std::string entry = DecodeForDisplay(folder.generic_string()) + "/";
                if (FCarried.insert(entry).second) FResult.files.push_back({entry, folder, 0});
            }
        }
        const std::uintmax_t size = fs::file_size(real, ec);
        if (ec) {
            FResult.refusal = "cannot read " + Where(token, line) + ": " + ec.message();
            return false;
        }
        FTotal += size;
        if (FTotal > FMaxBytes) {
            FResult.refusal = "the stage's files come to more than " + std::to_string(FMaxBytes >> 20) +
                              " MiB: too much for a web page";
            return false;
        }
        FResult.files.push_back({carried, real, size});
        return true;
    }

    std::uintmax_t FMaxBytes;
    fs::path FFolder;                          // the stage folder, canonical
    std::string FStagePath;                    // the stage file's name on disk
    std::unordered_set<std::string> FSeen;     // every text cut so far
    std::unordered_set<std::string> FCarried;  // the names in the page so far
    std::uintmax_t FTotal = 0;
    CarriedFiles FResult;
};

}  // namespace

CarriedFiles FindCarriedFiles(std::uintmax_t maxBytes) { return Chooser(maxBytes).Choose(); }
