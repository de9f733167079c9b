// The engine's one clock: milliseconds since start-up and sleeping.
// Everything that needs the time (the time queue, fades, animators, FLI
// playback, modal loops) asks here, so tests can switch to a virtual clock
// and advance it by hand instead of waiting.
#pragma once

#include <cstdint>

namespace Ticks {

// Milliseconds, as SDL_GetTicks counts them (or the virtual clock).
uint32_t now();

// Sleeps for ms milliseconds; on the virtual clock it advances the clock.
void delay(uint32_t ms);

// Switches to a virtual clock starting at start_ms. Tests only.
void use_virtual(uint32_t start_ms = 0);
// Back to the real clock.
void use_real();
bool is_virtual();
// Moves the virtual clock forward (no effect on the real clock).
void advance(uint32_t ms);
// Sets the virtual clock to an absolute value.
void set(uint32_t ms);

} // namespace Ticks
