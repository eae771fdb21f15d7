// The piece itself: sections, chords, melodies and drum patterns, written into the synthesizer's buses.
#pragma once
#include <cstdint>

namespace hovetra::soundtrack {

// Renders the whole arrangement into the buses (which it clears first).
void perform();
// Frame where the closing fade begins.
int64_t fade_start();

} // namespace hovetra::soundtrack
