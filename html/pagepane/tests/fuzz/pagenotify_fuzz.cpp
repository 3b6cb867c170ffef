// Random content types, header texts and block sequences through the page notification
// procedure into the parser and the frame's layout, as the access manager's threads would
// deliver them: the first block decides the road (parsed, news, refused), later blocks stream
// on, and the sequence ends with the end of the data, a failure, or nothing at all (the frame
// then discards the page). Every road must end without a leak, a crash or a hang.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "../fakeaccess.h"
#include "accessdesk/accessdesk.h"
#include "pagepane/htmframe.h"
#include "pel/testing.h"
#include "user/user.h"
#include "win32/time.h"
#include "surfaces.h"

namespace {

void Pump(const std::function<bool()>& done, DWORD ms) {
  const DWORD start = GetTickCount();
  MSG m;
  while (!done() && GetTickCount() - start < ms) {
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageA(&m);
    else
      Sleep(1);
  }
}


void RemoveNewsParts() {
  const std::string folder = pel::testing::TempFolder();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().filename().string().rfind("NWR", 0) == 0) std::filesystem::remove(e.path(), ec);
}

struct Reader {
  const uint8_t* p;
  size_t n;
  int Byte() {
    if (!n) return -1;
    --n;
    return *p++;
  }
  std::string Take(size_t k) {
    k = std::min(k, n);
    std::string s(reinterpret_cast<const char*>(p), k);
    p += k;
    n -= k;
    return s;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetSilentMode(TRUE);
  const SurfacesGoWithTheControl surfaces;
  CRURUrizareCtrl control(nullptr);
  if (!control.Create(nullptr, {0, 0, 400, 300})) abort();
  CHtmFrameWnd& frame = *control.GetTopFrame();
  Reader in{data, size};
  static const char* const kTypes[] = {"text/html", "text/plain", "application/x-pl-news", "Text/HTML", "image/gif"};
  FakeAccess access;
  const int choice = in.Byte();
  if (choice < 0) return 0;
  if (choice < 5 * 40)
    access.SetType(kTypes[choice % 5]);
  else
    access.SetType(in.Take(static_cast<size_t>(std::max(in.Byte(), 0)) % 32));
  const int headerLength = std::max(in.Byte(), 0);
  access.SetHeader(in.Take(static_cast<size_t>(headerLength)));
  access.SetSize(std::max(in.Byte(), 0) * 64);

  CHtmLoadList& list = frame.m_node.m_loadList;
  HtmPageRequest r;
  r.url = "news:fuzz@invalid";
  auto* loader = new CHtmPageLoader(&frame.m_node, &list);
  loader->m_strURL = r.url;
  loader->m_pDocument = &frame.m_document;
  list.Add(loader);
  loader->AddRef();
  frame.SetPageLoader(loader);
  loader->m_pAccess = access.get();
  const LPARAM user = reinterpret_cast<LPARAM>(&list);
  const LPARAM serial = static_cast<LPARAM>(loader->m_dwSerial);
  int end = 1;
  while (in.n) {
    const int length = in.Byte();
    if (length == 0xFF) {
      end = -1;
      break;
    }
    if (length == 0xFE) {
      end = 2;  // the data simply stops: the frame drops the page
      break;
    }
    const std::string block = in.Take(static_cast<size_t>(length) * 8 + 1);
    HtmPageNotifyProc(access.get(), block.data(), static_cast<int>(block.size()), user, serial);
  }
  if (end == 1) HtmPageNotifyProc(access.get(), nullptr, 0, user, serial);
  if (end == -1) HtmPageNotifyProc(access.get(), nullptr, -1, user, serial);
  // A refused page waits for the host to take its access over: nothing more comes.
  if (end != 2) {
    auto ended = [&] {
      return frame.m_node.CountLoadsRecursive() == 0 || loader->m_nState.load() == CHtmLoader::kRefused;
    };
    Pump(ended, 10000);
    if (!ended()) {
      // A page that never ends is a hang of the frame: the input is kept as the finding.
      FILE* f = std::fopen("pagenotify-hang", "wb");
      if (f) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
      }
      abort();
    }
  }
  frame.m_node.NotifyTree(3);
  loader->Release();
  // Rendered news parts stay for the viewer to open; here they go with the run.
  RemoveNewsParts();
  Pump([] { return false; }, 2);
  return 0;
}
