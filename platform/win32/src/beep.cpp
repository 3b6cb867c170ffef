#include "win32/beep.h"

#include <mutex>

#include "win32/errors.h"
#include "win32/lasterror.h"

namespace {

std::mutex g_lock;
std::vector<pel::win32::BeepTone>& Tones() {
  static std::vector<pel::win32::BeepTone> tones;
  return tones;
}

}  // namespace

BOOL Beep(DWORD frequency, DWORD duration) {
  if (frequency < 37 || frequency > 32767) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> hold(g_lock);
  // Bounded: a program that beeps in a loop does not grow without end.
  if (Tones().size() >= 4096) Tones().erase(Tones().begin());
  Tones().push_back({frequency, duration});
  return TRUE;
}

namespace pel::win32 {

std::vector<BeepTone> RecordedBeeps() {
  std::lock_guard<std::mutex> hold(g_lock);
  return Tones();
}

void ClearRecordedBeeps() {
  std::lock_guard<std::mutex> hold(g_lock);
  Tones().clear();
}

}  // namespace pel::win32
