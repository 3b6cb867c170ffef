// Skipping markup that gives no tag: comments and declarations in the byte stream.
#pragma once

#include "pagekit/genbuffer.h"

namespace htm {

inline bool IsSpace(BYTE c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Up to and over the next ">"; 0 at the end of the data.
int SkipToClose(CGenByteStream* s);
// After "<!--": up to two hyphens, optional blanks and ">"; without one, up to the first ">".
int SkipCommentBody(CGenByteStream* s);
// After "<!": a comment or a declaration.
int SkipMarkup(CGenByteStream* s);

}  // namespace htm
