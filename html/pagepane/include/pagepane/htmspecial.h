// Pages the control makes itself when the content is not HTML: an image shown as a whole page.
// (The plug-in page and the script-written page files are declared beside their users.)
#pragma once

#include "pagepane/api.h"

class CHtmDocument;
class CAccessObject;

// The document becomes a page of one whole-page image of the address, which takes the access
// over (the caller pushed its first block back); 1 when the image is loading or loaded.
PAGEPANE_API int HtmBuildImagePage(CHtmDocument* document, CAccessObject* access, const char* url, bool reload);
