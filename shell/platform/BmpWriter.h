// Writing a picture as a Windows bitmap file (24 bits a pixel, bottom-up): the starter stage's
// pictures are made this way.
#pragma once

#include <string>

#include "shell/platform/Bitmap.h"

// The BMP file of bmp; an empty picture gives an empty string.
std::string EncodeBmp(const TBitmap& bmp);
