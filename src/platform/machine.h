// The machine itself behind the seam: its disk, its processes, its drives' free space, its clock and the running
// program. Only the programs' start (and tests of the machine itself) include this.
#pragma once

#include "platform/disk_file_system.h"
#include "platform/system.h"

namespace larkspire::platform {

System this_machine();

}  // namespace larkspire::platform
