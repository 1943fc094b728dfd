#include "platform/memory.h"

#include <malloc.h>

namespace larkspire::platform {

void release_free_memory() { (void)_heapmin(); }

}  // namespace larkspire::platform
