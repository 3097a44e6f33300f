// The ImageCraft loader (slot 4): text debug files of version 1.1 of the
// ImageCraft debug format, read into the debug store in two passes. It
// delivers no program bytes.
#pragma once

#include <string>

namespace bdmpod::loaders {

void ImageCraftSetFormatName();
void ImageCraftMakeErrorText();
void ImageCraftReadNextRecord();
void ImageCraftOpen();
void ImageCraftClose();
void ImageCraftLoadDebugInfo();
void ImageCraftGetNameAndFilter(std::string& text);

}  // namespace bdmpod::loaders
