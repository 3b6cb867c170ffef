// The wide-character file-name matcher of filterdesk and filestore.
#pragma once

#include "win32/types.h"

namespace filterdesk {

constexpr int kMatch = 1;
constexpr int kNoMatch = 2;

// Folds a-z onto A-Z; every other code unit compares exactly.
bool CompareCharNoCase(WCHAR a, WCHAR b);

// kMatch when `name` matches `pattern`, else kNoMatch. "?" needs one character; "." consumes a
// "." of the name or matches the end of the name; "*" skips characters (a "?" or "*" right
// after it consumes one each), then tries the rest of the pattern at every position where the
// next pattern character occurs; "\" before that character makes it the one searched for
// while the rest is still matched from the "\". Work is bounded: a pattern whose matching would
// take too long does not match.
int MatchWildcard(const WCHAR* pattern, const WCHAR* name);

}  // namespace filterdesk
