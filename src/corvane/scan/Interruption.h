#pragma once

namespace Corvane {

// INT, TERM and HUP (INT and TERM on Windows) while the importer writes a temporary store: the
// signal only marks a request, which the writing thread sees between rows and chunks; it removes
// what it wrote and then ends the program with the signal, as the signal would have. At any other
// time a signal ends the program at once, as usual. The handler only stores the signal's number
// and, when nothing is armed, restores the default action and raises the signal again.
class Interruption {
public:
    // Once, at the start of main, before any thread is started.
    static void Install();
    // From Arm to Disarm a signal waits for ThrowIfRequested.
    static void Arm();
    static void Disarm();
    // Throws ImportError when a signal arrived.
    static void ThrowIfRequested();
    // Once the temporary is removed: ends the program with the signal that arrived, if one did.
    static void EndIfRequested();
};

} // namespace Corvane
