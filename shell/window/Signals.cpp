// The signals reach the event loop through a socket pair: a handler may only write to it.
#include "shell/window/Signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// gPair[0] is the end the handler writes to, gPair[1] the end the notifier reads from.
int gPair[2] = {-1, -1};
// The handlers found before ours, in kSignals order; the destructor restores only those where
// gCaught is set.
struct sigaction gFormer[3];
bool gCaught[3] = {false, false, false};

extern "C" void NoteSignal(int signal) {
    // errno is kept because write may change it under the interrupted code.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // The pair is nonblocking, so a full buffer drops the byte instead of blocking the handler;
    // only the first signal is used anyway.
    [[maybe_unused]] const ssize_t n = write(gPair[0], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), FOnSignal(std::move(onSignal)) {
    // On failure no notifier and no handler are set up.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gPair) != 0) {
        std::perror("quenwick: socketpair");
        return;
    }
    FNotifier = std::make_unique<QSocketNotifier>(gPair[1], QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::Read);
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        // A signal ignored by whoever started the program (nohup, a background job) stays ignored.
        sigaction(kSignals[i], nullptr, &gFormer[i]);
        gCaught[i] = gFormer[i].sa_handler != SIG_IGN;
        if (gCaught[i]) sigaction(kSignals[i], &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    if (gPair[0] < 0) return;
    for (int i = 0; i < 3; ++i)
        if (gCaught[i]) sigaction(kSignals[i], &gFormer[i], nullptr);
    FNotifier.reset();
    close(gPair[0]);
    close(gPair[1]);
    gPair[0] = gPair[1] = -1;
}

void TerminationSignals::Read() {
    unsigned char byte = 0;
    // Drains every queued byte; only the first becomes FCaught and reaches FOnSignal, so the
    // callback runs once.
    while (read(gPair[1], &byte, 1) == 1) {
        if (FCaught != 0) continue;
        FCaught = byte;
        if (FOnSignal) FOnSignal(FCaught);
    }
}

void TerminationSignals::EndAsCaught() {
    if (FCaught == 0) return;
    // The default action comes back before the raise, so the process ends by that signal as its
    // parent sees it.
    std::signal(FCaught, SIG_DFL);
    std::raise(FCaught);
}
