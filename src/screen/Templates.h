#pragma once

#include "image/Bitmap.h"
#include "image/Geometry.h"
#include "image/ScreenState.h"
#include "platform/BitmapResources.h"

namespace tabrovo {

// Numbered bitmap `id`, or an empty bitmap when there is none, which then matches nothing
// (the resources say why it failed to load).
Bitmap LoadTemplateBitmap(int id, const BitmapResources& resources);

// FindTemplateInRegion with the numbered bitmap as the template.
bool FindResourceTemplateInRegion(const ScreenState& screen, const BitmapResources& resources,
                                  int templateId, Point& out, const CornerRect& corners);

} // namespace tabrovo
