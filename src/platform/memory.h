// Handing freed memory back to the system.
#pragma once

namespace larkspire::platform {

// The heap keeps pages it has freed for later; after a burst of large, short-lived buffers (pictures decoded,
// fonts rasterised) they are given back, so an idle window holds only what it uses.
void release_free_memory();

}  // namespace larkspire::platform
