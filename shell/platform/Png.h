// Writing a picture as a PNG file.
#pragma once

#include <string>

#include "shell/platform/Bitmap.h"

// Writes bmp as a PNG file; returns false (with *error set) when it cannot be written.
bool SavePng(const TBitmap& bmp, const std::string& path, std::string* error);
