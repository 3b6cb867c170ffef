// Arbitrary bytes as an mbox folder of the analyzer stand-in, walked through its exports: every
// mail's texts, time and enclosures.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "mailreader/hfma.h"
#include "pel/testing.h"
#include "win32/windows.h"

extern "C" {
// With C linkage the linker matches these exports by name alone, so a changed parameter list has
// to be changed here by hand as well. Each mail call takes the context, then the folder handle,
// then a mail index counted from 0.
HFMAContext HFMA_Initialize();
int32_t HFMA_Terminate(HFMAContext);
HFMAHandle HFMA_GetChildFolder(HFMAContext, HFMAHandle, int32_t);
int32_t HFMA_GetChildFolderCount(HFMAContext, HFMAHandle);
int32_t HFMA_OpenMailDataFile(HFMAContext, HFMAHandle);
int32_t HFMA_CloseMailDataFile(HFMAContext, HFMAHandle);
int32_t HFMA_GetMailCount(HFMAContext, HFMAHandle);
int32_t HFMA_GetMailSubject(HFMAContext, HFMAHandle, int32_t, HFMAText*);
int32_t HFMA_GetMailMessageID(HFMAContext, HFMAHandle, int32_t, HFMAText*);
int32_t HFMA_GetMailTimeStamp(HFMAContext, HFMAHandle, int32_t, int32_t*);
int32_t HFMA_GetMailEncloseCount(HFMAContext, HFMAHandle, int32_t);
int32_t HFMA_GetMailEnclosePath(HFMAContext, HFMAHandle, int32_t, int32_t, HFMAText*);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made once, on the first input. The process id in the name keeps fuzzing processes that run
  // side by side from sharing an Inbox. The registry value is in place before the first
  // HFMA_Initialize.
  static const std::string store = [] {
    std::string s = pel::testing::RunScratchFolder() + "/store-" + std::to_string(getpid());
    mkdir(s.c_str(), 0700);
    HKEY key = nullptr;
    RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\mailreader\\netscape", &key);
    RegSetValueExA(key, "StoreFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(s.c_str()), DWORD(s.size() + 1));
    RegCloseKey(key);
    return s;
  }();
  // Built from pointer and size, so zero bytes in the input reach the file. It is written before
  // HFMA_Initialize, so each context starts with this input on disk.
  pel::testing::WriteFile(store + "/Inbox", std::string(reinterpret_cast<const char*>(data), size));
  HFMAContext c = HFMA_Initialize();
  HFMAHandle folder = HFMA_GetChildFolder(c, 1, 0);
  if (HFMA_OpenMailDataFile(c, folder)) {
    int32_t mails = HFMA_GetMailCount(c, folder);
    // The caps of 200 mails and 10 enclosures bound the time one input can take.
    for (int32_t m = 0; m < mails && m < 200; ++m) {
      HFMAText t{nullptr, 0, 32};
      HFMA_GetMailSubject(c, folder, m, &t);
      std::free(t.buffer);
      // The old buffer has just been freed, so the next call must start from a null pointer again.
      t = HFMAText{nullptr, 0, 32};
      HFMA_GetMailMessageID(c, folder, m, &t);
      std::free(t.buffer);
      int32_t time = 0;
      HFMA_GetMailTimeStamp(c, folder, m, &time);
      int32_t n = HFMA_GetMailEncloseCount(c, folder, m);
      for (int32_t e = 0; e < n && e < 10; ++e) {
        t = HFMAText{nullptr, 0, 32};
        HFMA_GetMailEnclosePath(c, folder, m, e, &t);
        std::free(t.buffer);
      }
    }
    HFMA_CloseMailDataFile(c, folder);
  }
  HFMA_Terminate(c);
  return 0;
}
