#pragma once

#include "image/Bitmap.h"

namespace tabrovo::bench {

// A picture that looks like a browser window showing a web page with the game: tab strip,
// toolbar with address bar, lines of anti-aliased text, a photo-like gradient block and a
// felt-green game canvas with cards. The same for every run.
Bitmap BrowserPage(int width, int height);

// A 13 x 13 patch of game artwork: a dark-rimmed orange and yellow badge on felt.
Bitmap AnchorPatch();

} // namespace tabrovo::bench
