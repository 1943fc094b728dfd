// stb_image's implementation, compiled here: Windows has no shared library of it to link.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
