#include "corvane/scene/InteractionPace.h"

namespace Corvane {

void InteractionPace::InputMoved(double now) {
    m_moved = true;
    m_lastMove = now;
}

bool InteractionPace::Moving(double now) const {
    return m_moved && now - m_lastMove < RestSeconds;
}

} // namespace Corvane
