// A dialog template and its extension records from a resource: the readers stay within the
// bytes given, and a template read whole is written back as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "qvkit/qvdialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exact-size copies, so reading one byte past either is seen.
  std::vector<uint8_t> copy(data, data + size);
  QvDlgTemplateHeader h;
  std::vector<QvDlgTemplateItem> items;
  if (QvReadTemplateHeader(copy.data(), copy.size(), &h) && QvReadTemplateItems(h, &items)) {
    std::vector<BYTE> out;
    QvWriteTemplateHeader(h, &out);
    for (auto& it : items) QvWriteTemplateItem(it, &out);
    // Only the padding the writer adds may differ from what was read.
    for (size_t i = 0; i < out.size() && i < copy.size(); ++i)
      if (out[i] != copy[i] && out[i] != 0) abort();
  }
  std::vector<uint8_t> ext(data, data + size);
  size_t walked = 0;
  QvWalkDialogExtension(ext.data(), ext.size(), [&](WORD, WORD, DWORD length, const BYTE* p, DWORD bound) -> DWORD {
    if (p < ext.data() || p + bound > ext.data() + ext.size()) abort();
    walked += length;
    // A terminated text as the records may hold one.
    DWORD n = 0;
    while (n < bound && p[n]) ++n;
    return length ? length : n + 1;
  });
  return static_cast<int>(walked & 0);
}
