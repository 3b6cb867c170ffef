// A resource written into a file as it arrives; a server's error page is refused.
#include <mutex>
#include <string>
#include <utility>

#include "accessdesk/accessdesk.h"
#include "mfc/file.h"
#include "pagepane/htmfilesink.h"

CHtmFileSink::CHtmFileSink(std::string url, std::function<CFile*()> file, std::function<void(bool, DWORD)> end)
    : m_strURL(std::move(url)), m_file(std::move(file)), m_end(std::move(end)) {}

void CHtmFileSink::Release() {
  if (--m_nRefs > 0) return;
  // A load dropped before its end (aborted, or never begun) ends here, unsuccessful.
  std::function<void(bool, DWORD)> end;
  {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    end.swap(m_end);
    m_file = nullptr;
  }
  if (end) end(false, m_dwSerial.load());
  delete this;
}

void CHtmFileSink::Detach() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_file = nullptr;
  m_end = nullptr;
}

BOOL CHtmFileSink::OnData(CAccessObject* access, const char* data, int count) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  // A server's error page is not the resource: a missing script or movie is refused, never run
  // or played as one.
  if (count > 0 && m_nWritten == 0 && access) {
    const CAccessObject* a = GetAccessObject(access);
    if (a && (a->statusCode < 200 || a->statusCode > 299)) return FALSE;
  }
  if (count <= 0) {
    std::function<void(bool, DWORD)> end;
    end.swap(m_end);
    m_file = nullptr;
    if (end) end(count == 0, m_dwSerial.load());
    return TRUE;
  }
  CFile* file = m_file ? m_file() : nullptr;
  if (!file || !data) return FALSE;
  try {
    file->Write(data, static_cast<UINT>(count));
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  } catch (...) {
    return FALSE;
  }
  m_nWritten += count;
  return TRUE;
}
