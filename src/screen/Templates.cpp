#include "screen/Templates.h"

#include "image/Regions.h"

namespace tabrovo {

Bitmap LoadTemplateBitmap(int id, const BitmapResources& resources) {
    return resources.LoadBitmap(id).value_or(Bitmap{});
}

bool FindResourceTemplateInRegion(const ScreenState& screen, const BitmapResources& resources,
                                  int templateId, Point& out, const CornerRect& corners) {
    return FindTemplateInRegion(screen, LoadTemplateBitmap(templateId, resources), out, corners);
}

} // namespace tabrovo
