/*
 * Takes the text out in one pass of request, lock, bounded copy, conversion and unlock, with each
 * failure ending in an empty string.
 */
#include "selection.h"

#include <cstring>

#include "com/dataobject.h"
#include "win32/codepage.h"
#include "win32/globalmem.h"

namespace docpeek {

std::u16string SelectionText(IDataObject* data) {
  if (!data) return {};
  FORMATETC format{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  std::u16string text;
  if (FAILED(data->GetData(&format, &medium))) return text;
  const char* p =
      medium.tymed == TYMED_HGLOBAL && medium.hGlobal ? static_cast<const char*>(GlobalLock(medium.hGlobal)) : nullptr;
  if (p) {
    // Up to the terminator, never past the block.
    const size_t size = GlobalSize(medium.hGlobal);
    text = pel::cp932::ToUtf16(std::string(p, strnlen(p, size))).value_or(std::u16string());
    GlobalUnlock(medium.hGlobal);
  }
  // Due even when the lock failed, because a successful GetData leaves the medium to its receiver.
  ReleaseStgMedium(&medium);
  return text;
}

}  // namespace docpeek
