// Ending the window's session on SIGINT, SIGTERM and SIGHUP (Ctrl+C in the terminal, kill, a
// closed terminal) as cleanly as closing it: the handler only notes the signal, and the event
// loop does the rest.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // onSignal runs in the event loop, once, for the first of the signals that arrives.
    explicit TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;  // the signals' former handlers come back

    // The signal that arrived (0: none yet).
    int Caught() const { return FCaught; }
    // Ends the program as that signal would have without a handler, so that whoever started it
    // sees how it ended. Returns only when no signal arrived.
    void EndAsCaught();

private:
    void Read();

    std::function<void(int)> FOnSignal;
    std::unique_ptr<QSocketNotifier> FNotifier;
    int FCaught = 0;
};
