// The version text, from the header the build writes (hovetra_version.h, in the build tree).
#include "platform/version.h"
#include "hovetra_version.h"

namespace platform {

const char *version_text() {
    return HOVETRA_VERSION_TEXT;
}

} // namespace platform
