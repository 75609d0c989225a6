/*
 * Opacity follows from age alone: 1 up to 4 seconds, 0.5 at 5, 0 from 6, unless Dismiss forces 0.
 */
#include "corvane/scene/HelpHint.h"

#include <algorithm>

namespace Corvane {

HelpHint::HelpHint() : m_age(0.0f), m_dismissed(false) {}

void HelpHint::Advance(float seconds) {
    m_age += seconds;
}

void HelpHint::Dismiss() {
    m_dismissed = true;
}

float HelpHint::Opacity() const {
    if (m_dismissed) {
        return 0.0f;
    }
    return std::clamp(1.0f - (m_age - ShownSeconds) / FadeSeconds, 0.0f, 1.0f);
}

} // namespace Corvane
