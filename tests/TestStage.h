// Test helpers: a temporary stage folder made current, stage files and bitmaps written into it,
// and a form whose boxes are recorded instead of shown.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chara/Chara.h"
#include "game/MainForm.h"
#include "game/Variable.h"
#include "tests/BmpWriter.h"

namespace fs = std::filesystem;

// A fresh folder under the system's temp folder, made the current folder while it lives.
class TempStageDir {
public:
    TempStageDir() {
        std::string tmpl = (fs::temp_directory_path() / "quenwick-test-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        FPath = tmpl;
        FOld = fs::current_path();
        fs::current_path(FPath);
    }
    ~TempStageDir() {
        std::error_code ec;
        fs::current_path(FOld, ec);
        fs::remove_all(FPath, ec);
    }
    const fs::path& Path() const { return FPath; }

    void Write(const std::string& name, const std::string& bytes) const { WriteFile(FPath / name, bytes); }
    void WriteStage(const std::string& text) const { Write("Stage4.dat", text); }
    // A w x h 24-bit bitmap of one colour.
    void WriteSolidBmp(const std::string& name, int w, int h, TColor c) const {
        Write(name, MakeBmp24(w, h, std::vector<TColor>(static_cast<std::size_t>(w) * h, c)));
    }
    void WriteBmp(const std::string& name, int w, int h, const std::vector<TColor>& px) const {
        Write(name, MakeBmp24(w, h, px));
    }

private:
    fs::path FPath;
    fs::path FOld;
};

// A form with recording boxes: error texts ("." included) and message boxes.
struct TestGame {
    TApplication app;
    std::vector<std::string> errors;
    std::vector<std::pair<std::string, std::string>> messages;  // caption, text
    std::unique_ptr<TfmMain> form;

    TestGame() {
        app.OnErrorBox = [this](const std::string& text, const std::string&) { errors.push_back(text); };
        app.OnMessageBox = [this](const std::string& text, const std::string& caption, int) {
            messages.emplace_back(caption, text);
            return 1;
        };
        form = std::make_unique<TfmMain>(app);
    }

    TfmMain& F() { return *form; }
    TfmMain::TChara& Chara(int i) { return *form->FCharas.at(static_cast<std::size_t>(i)); }
    TfmMain::TChara& Player() { return *form->FPlayer; }

    // The host's calls, each inside the application's guard.
    bool Show() { return app.Guard(&form->Timer, [&] { form->FormShow(); }); }
    bool Restart() { return app.Guard(&form->Timer, [&] { form->mnpStartClick(); }); }
    bool Tick() { return app.Guard(&form->Timer, [&] { form->TimerTimer(); }); }
    bool KeyDown(std::uint16_t key, bool shift = false) {
        return app.Guard(&form->Timer, [&] { form->FormKeyDown(key, TShiftState{shift, false, false}); });
    }
    bool KeyUp(std::uint16_t key, bool shift = false) {
        return app.Guard(&form->Timer, [&] { form->FormKeyUp(key, TShiftState{shift, false, false}); });
    }
    // Runs one script line against target (or none), as a handler would.
    bool Run(TfmMain::TChara* target, const std::vector<std::string>& lines) {
        auto script = std::make_shared<TStringList>();
        for (const auto& l : lines) script->Add(l);
        return app.Guard(&form->Timer, [&] { form->RunScript(target, script); });
    }
    // The registry's value for name, or -1.
    std::int32_t Get(const std::string& name) const { return form->FVariable->Get(name); }
};
