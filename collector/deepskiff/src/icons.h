// The collector's pictures, drawn by the program: the image lists of the site tree, the
// received list and the received tree, and the toolbar's buttons.
#pragma once

#include "user/commctrl.h"

namespace deepskiff {

// Site tree, 16 by 16, images 0 to 7: bit 4 a folder, bit 2 its own box off, bit 1 under a
// switched-off folder.
HIMAGELIST MakeSiteTreeImages();
// Received list, 24 by 16, image i for result kind i (0 network, 2 error, 3 cache, 5 arriving,
// 6 retry; 1 and 4 a plain page).
HIMAGELIST MakeReceivedListImages();
// Received tree, 16 by 16: 3 text, 4 image, 5 audio, 6 video, 7 other (0 to 2 a plain page).
HIMAGELIST MakeReceivedTreeImages();
// The toolbar's 19 buttons in the bar's order, `side` pixels square (21 large, 13 small).
HIMAGELIST MakeToolbarImages(int side);
constexpr int kToolbarImageCount = 19;

}  // namespace deepskiff
