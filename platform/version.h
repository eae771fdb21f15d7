// The program's version, as set in the build files.
#pragma once

namespace platform {

// "1.0.0", followed by " (git DESCRIPTION)" when built from a git checkout.
const char *version_text();

} // namespace platform
