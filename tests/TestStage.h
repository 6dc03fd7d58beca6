// Test helpers: a game whose boxes are recorded instead of shown, with the calls the tests make
// into it, played in a temporary stage folder (tests/TempDir.h).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chara/Chara.h"
#include "game/MainForm.h"
#include "game/Variable.h"
#include "shell/host/Session.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

struct TestGame : GameSession {
    // The boxes' texts, as the tests read them.
    std::vector<std::string>& errors = log.errors;
    std::vector<std::pair<std::string, std::string>>& messages = log.messages;  // caption, text

    TfmMain& F() { return *form; }
    TfmMain::TChara& Chara(int i) { return *form->FCharas.at(static_cast<std::size_t>(i)); }
    TfmMain::TChara& Player() { return *form->FPlayer; }

    bool Restart() { return Menu(); }
    // Runs script lines against target (or none), as a handler would.
    bool Run(TfmMain::TChara* target, const std::vector<std::string>& lines) {
        auto script = std::make_shared<TStringList>();
        for (const auto& l : lines) script->Add(l);
        return Guard([&] { form->RunScript(target, script); });
    }
    // The picture the window shows: the last frame, or white at the client size before one.
    TBitmap Shown() const {
        const TBitmap* p = form->ShownPicture();
        return p != nullptr ? *p : TBitmap(form->ClientWidth(), form->ClientHeight());
    }
    // The registry's value for name, or -1.
    std::int32_t Get(const std::string& name) const { return form->FVariable->Get(name); }
};
