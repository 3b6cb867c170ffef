#include "markup.h"

namespace htm {

int SkipToClose(CGenByteStream* s) {
  if (!s->SkipUntil('>')) return 0;
  return s->SkipByte(1);
}

int SkipCommentBody(CGenByteStream* s) {
  s->SetMark();
  for (;;) {
    BYTE* start = nullptr;
    int len = 0;
    if (!s->GetUntil('>', start, len)) break;
    if (len >= 3) {
      int i = len - 2;
      while (i >= 0 && IsSpace(start[i])) --i;
      if (i >= 1 && start[i] == '-' && start[i - 1] == '-') return 1;
    }
  }
  s->GoBackMark();
  return SkipToClose(s);
}

int SkipMarkup(CGenByteStream* s) {
  BYTE a = 0, b = 0;
  if (!s->GetByte(a)) return 0;
  if (!s->GetByte(b)) return 0;
  if (a == '-' && b == '-') return SkipCommentBody(s);
  s->UngetByte(2);
  return SkipToClose(s);
}

}  // namespace htm
