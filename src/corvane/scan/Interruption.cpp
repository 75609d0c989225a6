#include "Interruption.h"

#include "ImportError.h"

#include <atomic>
#include <csignal>

#ifndef _WIN32
#include <signal.h>
#endif

namespace Corvane {

namespace {

// Lock-free atomics are the only shared state a handler may touch besides volatile sig_atomic_t,
// and these are shared with the writing threads too.
std::atomic<int> RequestedSignal{0};
std::atomic<bool> Armed{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler needs lock-free atomics");

#ifdef _WIN32
const int HandledSignals[] = {SIGINT, SIGTERM};
#else
const int HandledSignals[] = {SIGINT, SIGTERM, SIGHUP};
#endif

// signal and raise are async-signal-safe.
void RaiseWithDefaultAction(int number) {
    std::signal(number, SIG_DFL);
    std::raise(number);
}

extern "C" void OnSignal(int number) {
    RequestedSignal.store(number);
    if (!Armed.load()) {
        RaiseWithDefaultAction(number);
    }
}

} // namespace

// A signal the program was started ignoring (HUP under nohup) stays ignored.
void Interruption::Install() {
    for (int number : HandledSignals) {
#ifdef _WIN32
        if (std::signal(number, OnSignal) == SIG_IGN) {
            std::signal(number, SIG_IGN);
        }
#else
        struct sigaction previous {};
        sigaction(number, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        // Reads and writes go on where the signal found them; the writer looks between chunks.
        action.sa_flags = SA_RESTART;
        sigaction(number, &action, nullptr);
#endif
    }
}

void Interruption::Arm() {
    Armed.store(true);
}

void Interruption::Disarm() {
    Armed.store(false);
}

void Interruption::ThrowIfRequested() {
    if (RequestedSignal.load() != 0) {
        throw ImportError("interrupted");
    }
}

void Interruption::EndIfRequested() {
    const int number = RequestedSignal.load();
    if (number != 0) {
        RaiseWithDefaultAction(number);
    }
}

} // namespace Corvane
