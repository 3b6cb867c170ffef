// Bookmark HTML from users: the parser ends (no loop, no read past the text), and what it
// read writes and reads back to the same tree.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mfc/ui_hooks.h"
#include "trailbook/trailbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pel::mfc::SetMessageBoxHandler([](LPCSTR, UINT) { return 1; });
  const std::string text(reinterpret_cast<const char*>(data), size);
  CMarkNode node;
  if (!node.ParseBookmarkHtml(text.c_str())) return 0;
  CString html, again;
  node.WriteBookmarkHtml(html);
  CMarkNode back;
  if (!back.ParseBookmarkHtml(html)) abort();
  back.WriteBookmarkHtml(again);
  if (again != html) abort();
  return 0;
}
