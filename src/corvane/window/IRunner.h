#pragma once

namespace GlutWrapper {

// The application behind the window: set up once, then one call per frame and per resize.
class IRunner {
public:
    // Runs once with the window's context current, before any other event.
    virtual void Init() = 0;
    // elapsedTime: seconds since the previous frame (since GLUT started, for the first one).
    virtual void Frame(float elapsedTime) = 0;
    virtual void Reshape(int width, int height) = 0;
    // Asked before each frame the idle loop would draw: false lets a window that draws when idle
    // wait for the next event instead, drawing nothing. Every event asks again. True unless
    // overridden.
    virtual bool NeedsFrame() const;
    // Whether work going on elsewhere (a volume coming in on another thread) may soon need a
    // frame though none is needed now: the waiting window then asks again every few tenths of a
    // second instead of only at the next event. False unless overridden.
    virtual bool Awaiting() const;
    virtual ~IRunner() = 0;
};

} // namespace GlutWrapper
