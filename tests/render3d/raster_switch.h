// Switch for the wrapped draw calls: the renderer's own scans, or the straightforward ones.
#pragma once

namespace hovetra::testing {

extern bool UseStraightforwardScans; // false: every draw call goes to the renderer as built

} // namespace hovetra::testing
