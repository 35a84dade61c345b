#pragma once

#include "image/Bitmap.h"
#include "platform/BitmapResources.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace tabrovo {

QImage ToQImage(const Bitmap& bitmap);
// The picture with every pixel of its top-left pixel's colour transparent, as the program's
// pictures are drawn.
QPixmap TransparentPixmap(const Bitmap& bitmap);
// A numbered picture of the program as an icon; an empty icon when there is none.
QIcon ResourceIcon(const BitmapResources& resources, int id);

} // namespace tabrovo
