// The Qt window host: one window that plays the stage of the current folder.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "game/MainForm.h"

// The game's window. It owns the form, mirrors its client size and picture, runs its clock,
// and passes keys, mouse and menu to it, each call inside the application's guard.
class GameWindow : public QWidget {
    Q_OBJECT
public:
    explicit GameWindow(TApplication& app, QWidget* parent = nullptr);
    ~GameWindow() override;

    TfmMain& Form() { return *FForm; }
    QTimer& Clock() { return FClock; }

    // The first show: the stage loads, then the window is sized, centred and shown.
    void ShowFirst();

    // Windows virtual-key code of a Qt key (0 for keys that have none).
    static std::uint16_t VirtualKey(int qtKey);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    template <class F>
    void Call(F&& f);
    void Sync();
    void SyncClock();
    void Tick();
    void OpenMenu(const QPoint& globalPos);

    TApplication& FApp;
    std::unique_ptr<TfmMain> FForm;
    QTimer FClock;
    bool FDestroyed = false;
};

// Runs the window until it is closed; returns the program's exit status.
int RunWindow(int argc, char** argv, const std::string& title);

// Sets up a TApplication's boxes as Qt message boxes.
void InstallQtBoxes(TApplication& app);
