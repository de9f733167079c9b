/*
 * Routes time and sleeping to SDL or to a hand-driven counter, depending on virtual_clock.
 * use_real keeps virtual_now, and use_virtual overwrites it. The counter is unsigned 32-bit and
 * wraps to 0.
 */
#include "engine/ticks.h"

#include <SDL.h>

namespace {
bool virtual_clock = false;
uint32_t virtual_now = 0;
} // namespace

namespace Ticks {

uint32_t now() {
    return virtual_clock ? virtual_now : SDL_GetTicks();
}

void delay(uint32_t ms) {
    if (virtual_clock)
        virtual_now += ms;
    else
        SDL_Delay(ms);
}

void use_virtual(uint32_t start_ms) {
    virtual_clock = true;
    virtual_now = start_ms;
}

void use_real() {
    virtual_clock = false;
}
bool is_virtual() {
    return virtual_clock;
}
void advance(uint32_t ms) {
    virtual_now += ms;
}
void set(uint32_t ms) {
    virtual_now = ms;
}

} // namespace Ticks
