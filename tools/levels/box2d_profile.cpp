// Box2D times every step of its world, and every island of every step, for a
// profile (b2World::GetProfile) that nothing of ours reads: each time a read
// of the wall clock, about a tenth of what the tool's workers spend, since
// they do little but step worlds. The tool's own definitions of the timer
// take the place of the library's (the library calls them through its
// symbol table) and read no clock; the steps themselves do not look at the
// time, so every run moves to the same bits as before.
#include <box2d/b2_timer.h>

b2Timer::b2Timer() { Reset(); }

void b2Timer::Reset() {
  m_start_sec = 0;
  m_start_usec = 0;
}

float b2Timer::GetMilliseconds() const { return 0; }
