// A text shortened in its middle until it fits a width on a device context.
#include <string>
#include <vector>

#include "mfc/afxgdi.h"
#include "trailbook/trailbook.h"
#include "win32/codepage.h"

void EllipsizeText(CDC* dc, LPCSTR text, int width, CString& out) {
  const std::string t(text ? text : "");
  const int n = static_cast<int>(t.size());
  // Which bytes are the second byte of a double-byte character.
  std::vector<bool> second(t.size() + 1, false);
  for (size_t i = 0; i < t.size(); ++i) {
    if (pel::cp932::IsLeadByte(static_cast<unsigned char>(t[i])) && i + 1 < t.size()) second[++i] = true;
  }
  CString candidate(t.c_str());
  for (int k = 1; dc && dc->GetTextExtent(candidate).cx > width && 3 + k < n; ++k) {
    int head = (n - 3 - k) / 2;
    int tail = head + 3 + k;
    if (head > 0 && second[head]) --head;
    if (tail < n && second[tail]) --tail;
    candidate = CString((t.substr(0, head) + "..." + t.substr(tail)).c_str());
  }
  out = candidate;
}
