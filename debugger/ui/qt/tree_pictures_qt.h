// The project browser's pictures as the Qt layer shows them.
#pragma once

#include <QIcon>
#include <QPixmap>

#include "debugger/ui/model/tree_pictures.h"

// The picture's pixels (transparent where its key is ".").
QPixmap PicturePixmap(const NamedPicture& picture);
// The tree picture of an image index (IMG_...); an empty icon outside the
// list. The lists are loaded once; their errors go to boxes titled "Error".
QIcon TreePictureIcon(int image);
// The icon of tab 0 (Files), 1 (Functions) or 2 (Variables).
QIcon TabPictureIcon(int tab);
QIcon ClosePictureIcon();
