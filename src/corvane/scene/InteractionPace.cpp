#include "corvane/scene/InteractionPace.h"

namespace Corvane {

void InteractionPace::InputMoved(double now) {
    m_moved = true;
    m_frameAwaited = true;
    m_lastMove = now;
}

void InteractionPace::FrameDrawn() {
    m_frameAwaited = false;
}

// A frame that is slower than the rest time still shows a move at once.
bool InteractionPace::Moving(double now) const {
    return m_frameAwaited || (m_moved && now - m_lastMove < RestSeconds);
}

} // namespace Corvane
