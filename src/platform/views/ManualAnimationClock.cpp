/*
 * Drives animations by hand: it installs itself when built, uninstalls on destruction only if it
 * is still the current clock, and each advance adds to its time before running one frame.
 */
#include "platform/views/ManualAnimationClock.h"

namespace halvane {

ManualAnimationClock::ManualAnimationClock()
{
    install(this);
}

ManualAnimationClock::~ManualAnimationClock()
{
    if (&current() == this)
        install(nullptr);
}

void ManualAnimationClock::advance(double seconds)
{
    m_time += seconds;
    AnimationClock::runFrame();
}

void ManualAnimationClock::advanceFrames(int frames, double frameSeconds)
{
    for (int i = 0; i < frames; ++i)
        advance(frameSeconds);
}

} // namespace halvane
