#include "platform/memory.h"

#include <malloc.h>

namespace larkspire::platform {

void release_free_memory() { (void)malloc_trim(0); }

}  // namespace larkspire::platform
