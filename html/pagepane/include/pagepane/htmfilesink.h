// An embedded resource written into a file as it arrives.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "pagepane/api.h"
#include "pagepane/htmloader.h"

class CAccessObject;
class CFile;

// A resource written into a file as it arrives. The file is asked for at the first block (null
// refuses the data); the end, with its success and the request serial, goes to the end step
// once. Detach drops both steps: an owner that goes first is never called again.
class PAGEPANE_API CHtmFileSink : public IHtmResourceSink {
 public:
  CHtmFileSink(std::string url, std::function<CFile*()> file, std::function<void(bool, DWORD)> end);
  void AddRef() override { ++m_nRefs; }
  void Release() override;
  const char* GetURL() override { return m_strURL.c_str(); }
  void SetRequestSerial(DWORD serial) override { m_dwSerial = serial; }
  BOOL OnData(CAccessObject* access, const char* data, int count) override;
  void Detach();
  LONG Written() const { return m_nWritten; }

 private:
  ~CHtmFileSink() override = default;
  std::atomic<int> m_nRefs{1};
  std::string m_strURL;
  std::function<CFile*()> m_file;
  std::function<void(bool, DWORD)> m_end;
  std::recursive_mutex m_lock;
  std::atomic<DWORD> m_dwSerial{0};
  LONG m_nWritten = 0;
};
