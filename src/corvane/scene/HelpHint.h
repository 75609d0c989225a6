#pragma once

namespace Corvane {

// The line that tells a new user, once, that the help key exists: fully shown for the first
// seconds of drawing, then fading out, and gone at once when the user does anything.
class HelpHint {
public:
    static constexpr float ShownSeconds = 4.0f;
    static constexpr float FadeSeconds = 2.0f;
    static constexpr const char* Text = "Press h for help";

    HelpHint();

    void Advance(float seconds);
    void Dismiss();
    // 1 while fully shown, 0 once gone.
    float Opacity() const;

private:
    float m_age;
    bool m_dismissed;
};

} // namespace Corvane
