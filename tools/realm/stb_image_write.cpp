// stb_image_write's implementation, compiled here: Windows has no shared library of it to link.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
