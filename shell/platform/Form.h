// The window facilities that the game reads and writes, kept as plain state: the form's client
// size, the clock, the picture, the popup menu, and the application's boxes. A host (the Qt
// window or the headless runner) mirrors this state and supplies the boxes.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "shell/platform/Bitmap.h"
#include "shell/platform/Errors.h"

struct TShiftState {
    bool Shift = false;
    bool Alt = false;
    bool Ctrl = false;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// The game clock. Enabled is the game's own switch; a pause is the host's, held while an error
// box is open, and never changes Enabled. The host runs ticks while Running().
class TTimer {
public:
    int Interval = 125;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool on) {
        if (on == FEnabled) return;
        FEnabled = on;
        if (OnChange) OnChange();
    }
    bool Running() const { return FEnabled && FPauses == 0; }

    void Pause() {
        ++FPauses;
        if (OnChange) OnChange();
    }
    void Resume() {
        if (FPauses > 0) --FPauses;
        if (OnChange) OnChange();
    }

    std::function<void()> OnChange;  // the host's hook: start or stop its real timer

private:
    bool FEnabled = false;
    int FPauses = 0;
};

// The picture control that fills the client area. What it shows is the form's last frame
// (TfmMain::ShownPicture), kept in the form's own buffer.
class TImage {};

class TMenuItem {
public:
    std::string Caption;
};

class TPopupMenu {
public:
    TMenuItem* Item = nullptr;  // the one item this game's menu has
};

// Message box flags (the Windows MB_ values the game uses).
constexpr int MB_OK = 0;

// An error box to show: its text (the message and "."), its caption, and the error itself, whose
// place and cause a host tells the author beside the box.
struct ErrorBox {
    std::string text;
    std::string caption;
    const std::exception& error;
};

// The application object: its title and its boxes. Hosts set the two handlers.
class TApplication {
public:
    std::string Title = "quenwick";  // the program file's name without its extension

    // A modal message box; the result is the button chosen (OK: 1).
    std::function<int(const std::string& text, const std::string& caption, int flags)> OnMessageBox;
    // The error box: stop icon, caption Title, text the message followed by ".".
    std::function<void(const ErrorBox& box)> OnErrorBox;

    int MessageBox(const std::string& text, const std::string& caption, int flags) {
        return OnMessageBox ? OnMessageBox(text, caption, flags) : 1;
    }

    // Shows an error that escaped a handler; the clock is paused while the box is open so that
    // reports never pile up, and runs on afterwards as it was.
    void ShowException(const std::exception& e, TTimer* clock);

    // The one guard around every call from a host into the game: an error that escapes f is
    // shown in the error box and the program goes on. Returns false when an error was shown.
    template <class F>
    bool Guard(TTimer* clock, F&& f) {
        try {
            std::forward<F>(f)();
            return true;
        } catch (const std::exception& e) {
            ShowException(e, clock);
            return false;
        }
    }
};

// The platform's form: its caption and client size, which the game may set.
class TForm {
public:
    explicit TForm(TApplication& app) : Application(app) {}
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    TApplication& Application;
    std::string Caption;
    bool KeyPreview = true;

    int ClientWidth() const { return FClientWidth; }
    int ClientHeight() const { return FClientHeight; }
    void SetClientWidth(int w) { FClientWidth = w < 0 ? 0 : w; }
    void SetClientHeight(int h) { FClientHeight = h < 0 ? 0 : h; }

private:
    int FClientWidth = 640;
    int FClientHeight = 480;
};
