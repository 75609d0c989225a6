#pragma once

#include "corvane/opengl/OpenglOffscreenContext.h"

namespace Corvane {

// The context current on this thread for the guard's life, then free for any other thread: Python
// may draw with one renderer from several threads in turn.
class ContextOnThread {
public:
    explicit ContextOnThread(OpenglOffscreenContext& context) : m_context(context) {
        m_context.MakeCurrent();
    }
    ~ContextOnThread() { m_context.DropCurrent(); }
    ContextOnThread(const ContextOnThread&) = delete;
    ContextOnThread& operator=(const ContextOnThread&) = delete;

private:
    OpenglOffscreenContext& m_context;
};

} // namespace Corvane
