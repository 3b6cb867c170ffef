// System settings asked for with SystemParametersInfoA.
#include <atomic>
#include <cstring>
#include <mutex>

#include "user/user.h"
#include "win32/errors.h"
#include "win32/lasterror.h"

namespace {

// Answers a small set of system settings from process-wide state and refuses any other action with
// ERROR_INVALID_PARAMETER. The wheel setting is a single atomic value, while the work area and its
// flag change together under a lock.
std::atomic<UINT> g_wheelLines{3};
std::mutex g_workLock;
bool g_workSet = false;
RECT g_work{};

// The layout of gdi/gdi.h's LOGFONTA (the window system does not see the GDI's headers).
struct IconTitleFont {
  LONG height, width, escapement, orientation, weight;
  BYTE italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily;
  CHAR face[32];
};
// The struct is copied out byte for byte, so its size has to equal that of the caller's font
// record.
static_assert(sizeof(IconTitleFont) == 60);

BOOL Refuse() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace

BOOL SystemParametersInfoA(UINT action, UINT uiParam, PVOID pvParam, UINT) {
  switch (action) {
    case SPI_GETWHEELSCROLLLINES:
      if (!pvParam) return Refuse();
      *static_cast<UINT*>(pvParam) = g_wheelLines.load();
      return TRUE;
    case SPI_SETWHEELSCROLLLINES:
      g_wheelLines.store(uiParam);
      return TRUE;
    case SPI_GETICONTITLELOGFONT: {
      // A size of 0 is accepted as not given; any other must be at least 60, as 60 bytes are
      // written.
      if (!pvParam || (uiParam && uiParam < sizeof(IconTitleFont))) return Refuse();
      IconTitleFont f{};
      f.height = -12;  // 9 points at 96 dots per inch
      f.weight = 400;
      f.charSet = 128;  // SHIFTJIS_CHARSET
      std::strcpy(f.face, "\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e");
      std::memcpy(pvParam, &f, sizeof f);
      return TRUE;
    }
    case SPI_GETWORKAREA: {
      if (!pvParam) return Refuse();
      std::lock_guard<std::mutex> guard(g_workLock);
      *static_cast<RECT*>(pvParam) =
          g_workSet ? g_work : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      return TRUE;
    }
    case SPI_SETWORKAREA: {
      const auto* r = static_cast<const RECT*>(pvParam);
      if (r && (r->right <= r->left || r->bottom <= r->top)) return Refuse();
      std::lock_guard<std::mutex> guard(g_workLock);
      // A null rectangle drops the set area, and the whole screen is reported again.
      g_workSet = r != nullptr;
      if (r) g_work = *r;
      return TRUE;
    }
    default:
      return Refuse();
  }
}
