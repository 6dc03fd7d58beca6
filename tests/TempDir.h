// A fresh folder under the system's temporary folder, removed with everything in it at the end;
// the tests, the benchmarks and the fuzz targets write their fixtures (stage files, bitmaps) into
// it. Made current, the stage in it is what the game loads.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/platform/Bitmap.h"
#include "tests/BmpWriter.h"

// The whole content of a file; empty when it cannot be read.
inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class TempDir {
public:
    enum class Where { Elsewhere, Current };

    // Current: the folder is the current folder while it lives (the one before comes back).
    explicit TempDir(Where where = Where::Current) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quenwick-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
        if (where == Where::Current) {
            FOld = std::filesystem::current_path();
            std::filesystem::current_path(FPath);
        }
    }
    ~TempDir() {
        std::error_code ec;
        if (!FOld.empty()) std::filesystem::current_path(FOld, ec);
        std::filesystem::remove_all(FPath, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    // A file in the folder as a stage would name it: plain bytes with "/" before it.
    std::string Name(const std::string& rest) const { return FPath.string() + "/" + rest; }

    void Write(const std::string& name, const std::string& bytes) const { WriteFile(FPath / name, bytes); }
    void WriteStage(const std::string& text) const { Write("Stage4.dat", text); }
    // A w x h 24-bit bitmap of one colour.
    void WriteSolidBmp(const std::string& name, int w, int h, TColor c) const {
        Write(name, MakeBmp24(w, h, std::vector<TColor>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), c)));
    }
    void WriteBmp(const std::string& name, int w, int h, const std::vector<TColor>& px) const {
        Write(name, MakeBmp24(w, h, px));
    }

private:
    std::filesystem::path FPath;
    std::filesystem::path FOld;
};
