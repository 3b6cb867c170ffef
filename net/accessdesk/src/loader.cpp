// Starting an access and running it: the cache rule, the loader threads with their common read
// loop, the file loader with its folder listing, and the one way loaders report to the caller.
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "access_internal.h"
#include "accessdesk/accessdesk.h"
#include "cache.h"
#include "charset.h"
#include "internal.h"
#include "win32/file.h"
#include "win32/owned.h"
#include "win32/time.h"
#include "winsock/winsock.h"

using accessdesk::detail::StartsNoCase;

namespace {

const int kReadBlock = 24576;

void Unref(AccessLife* life) {
  if (life && --life->refs == 0) delete life;
}

char* HeapCopy(const char* data, int n) {
  char* p = new (std::nothrow) char[static_cast<size_t>(n) + 1];
  if (!p) return nullptr;
  std::memcpy(p, data, static_cast<size_t>(n));
  p[n] = 0;
  return p;
}

void FreePairs(CAccessObject* a) {
  for (INT_PTR i = 0; a->headerPairs && i < a->pairCount * 2; ++i) accflat::Empty(&a->headerPairs[i]);
  delete[] a->headerPairs;
  a->headerPairs = nullptr;
  a->pairCount = 0;
}

int32_t NowGmt() { return static_cast<int32_t>(std::time(nullptr)); }


}  // namespace

void ReadLoop(CAccessObject* a, char* buffer, int size, ReadFn read, void* context) {
  a->startTick = GetTickCount();
  bool ended = false;
  while (!a->Has(0x80)) {
    CAccHeapBuffer* back = nullptr;
    {
      std::lock_guard<std::mutex> hold(PushBackLock(a));
      if (a->pushBack && a->pushBack->GetLength() > 0) {
        back = a->pushBack;
        a->pushBack = nullptr;
      }
    }
    if (back) {  // handed back: delivered as it was, never converted again
      AccessNotify(a, back->GetData(), back->GetLength());
      delete back;
      WaitWhileSuspended(a);
      continue;
    }
    const accessdesk::framing::LoadFraming& f = a->thread->framing;
    int n = ended || f.complete || f.failAtEnd ? 0 : read(a, buffer, size, context);
    if (n == 0) ended = true;
    if (a->Has(0x80)) break;
    if (!ProcessAccessData(a, buffer, n)) break;
    WaitWhileSuspended(a);
  }
}

void EndLoader(CAccessObject* a) {
  AccessLife* life = a->thread;
  {
    std::unique_lock<std::mutex> hold(life->lock);
    life->changed.wait(hold, [a] { return !(a->Has(0x80) && a->Has(0x200)); });
  }
  // A cancel whose canceller could not be started still ends with its report.
  if (a->Has(0x80) && !a->Has(0x8000)) AccessNotify(a, nullptr, -1);
  CleanupAccess(a);
}

namespace {

struct TextSource {
  std::string text;
  size_t at = 0;
};

int ReadText(CAccessObject*, char* buffer, int size, void* context) {
  auto* t = static_cast<TextSource*>(context);
  size_t n = std::min(t->text.size() - t->at, static_cast<size_t>(size - 1));
  std::memcpy(buffer, t->text.data() + t->at, n);
  t->at += n;
  return static_cast<int>(n);
}

int ReadLocalFile(CAccessObject* a, char* buffer, int size, void*) {
  DWORD got = 0;
  if (!ReadFile(a->localFile.get(), buffer, static_cast<DWORD>(size), &got, nullptr)) return 0;  // ends like the end
  return static_cast<int>(got);
}

ListingEntry EntryOf(const WIN32_FIND_DATAA& f) {
  ListingEntry e;
  e.name = f.cFileName;
  const bool folder = (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (folder) e.name += "/";
  e.size = folder ? 0 : static_cast<int32_t>(f.nFileSizeLow);
  FILETIME local;
  SYSTEMTIME t{};
  if (FileTimeToLocalFileTime(&f.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &t)) {
    e.year = static_cast<int16_t>(t.wYear % 100);
    e.month = static_cast<int16_t>(t.wMonth);
    e.day = static_cast<int16_t>(t.wDay);
    e.hour = static_cast<int16_t>(t.wHour);
    e.minute = static_cast<int16_t>(t.wMinute);
    e.second = static_cast<int16_t>(t.wSecond);
  }
  return e;
}

void MakeFileListing(const char* folder, const char* base, CAccString& page) {
  std::vector<ListingEntry> folders, files;
  WIN32_FIND_DATAA f;
  std::string pattern = std::string(folder) + "*.*";
  pel::win32::UniqueFind find(FindFirstFileA(pattern.c_str(), &f));
  if (find) {
    do {
      if (!std::strcmp(f.cFileName, ".")) continue;
      ListingEntry e = EntryOf(f);
      ((f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? folders : files).push_back(e);
    } while (FindNextFileA(find.get(), &f));
  }
  BuildListingPage(nullptr, base, folders, files, page);
}

void FileLoader(CAccessObject* a) {
  if (!(a->requestFlags & ACC_NO_DELAY)) Sleep(200);
  WaitWhileSuspended(a);
  std::vector<char> buffer;
  try {
    buffer.resize(kReadBlock);
  } catch (...) {
    a->SetError(9999, "メモリを取得できませんでした。");
    AccessNotify(a, nullptr, -1);
    EndLoader(a);
    return;
  }
  CAccString path;
  if (!GetPathFromURL(a->requestTarget, path)) path = a->requestTarget;
  DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    std::string url(a->url ? a->url : "");
    url = url.substr(0, url.find_first_of("#?"));
    if (url.empty() || url.back() != '/') url += '/';
    accflat::Copy(&a->url, url.c_str());
    std::string target(a->requestTarget ? a->requestTarget : "");
    if (target.empty() || target.back() != '/') target += '/';
    accflat::Copy(&a->requestTarget, target.c_str());
    std::string folder(path);
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    TextSource listing;
    CAccString page;
    MakeFileListing(folder.c_str(), a->requestTarget, page);
    listing.text = static_cast<const char*>(page);
    ReadLoop(a, buffer.data(), kReadBlock, &ReadText, &listing);
  } else {
    a->localFile.reset(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!a->localFile) {
      CAccString text;
      text.Format("ファイル %s をオープンできませんでした。", static_cast<const char*>(path));
      a->SetError(9999, text);
      AccessNotify(a, nullptr, -1);
    } else {
      DWORD high = 0;
      a->dataSize = static_cast<INT_PTR>(GetFileSize(a->localFile.get(), &high));
      ReadLoop(a, buffer.data(), kReadBlock, &ReadLocalFile, nullptr);
    }
  }
  EndLoader(a);
}

}  // namespace

CAccessObject::CAccessObject()
    : socket(INVALID_SOCKET), thread(new AccessLife) {}

CAccessObject::~CAccessObject() {
  ReleaseAccessResources(this);
  if (newsArticle) {
    if (const NewsRenderFunctions* nwr = NewsRender()) nwr->close(static_cast<int>(reinterpret_cast<intptr_t>(newsArticle)));
    newsArticle = nullptr;
  }
  for (char** s : {&requestTarget, &cacheFolder, &cacheFile, &errorText, &loginSite, &loginUser, &loginPassword, &url,
                   &responseHeader, &contentType, &partUrl})
    accflat::Empty(s);
  Unref(thread);
}

void CAccessObject::SetError(int code, const char* text) {
  errorCode = code;
  accflat::Copy(&errorText, text);
}

void EndLife(AccessLife* life, CAccessObject* a) {
  life->refs++;  // outlives the object for the notification
  {
    std::lock_guard<std::mutex> hold(life->lock);
    life->ended = true;
  }
  life->changed.notify_all();
  delete a;
  Unref(life);
}

void WakeLoader(CAccessObject* a) {
  {
    std::lock_guard<std::mutex> hold(a->thread->lock);
  }
  a->thread->changed.notify_all();
}

std::mutex& PushBackLock(CAccessObject* a) { return a->thread->pushBackLock; }

namespace {
std::atomic<int> g_cancelGraceMs{10000};
// The access whose loader runs on this thread.
thread_local AccessLife* t_life = nullptr;
}  // namespace

void SetAccessSocket(CAccessObject* a, ACC_SOCKET s) {
  std::lock_guard<std::mutex> hold(a->thread->lock);
  a->socket = s;
  if (s != INVALID_SOCKET && a->thread->forced) shutdown(s, 2);
}

void WatchSocket(ACC_SOCKET s) {
  AccessLife* life = t_life;
  if (!life || s == INVALID_SOCKET) return;
  std::lock_guard<std::mutex> hold(life->lock);
  life->watched.push_back(s);
  if (life->forced) shutdown(s, 2);
}

void UnwatchSocket(ACC_SOCKET s) {
  AccessLife* life = t_life;
  if (!life) return;
  std::lock_guard<std::mutex> hold(life->lock);
  std::erase(life->watched, s);
}

void SetCancelGrace(int milliseconds) { g_cancelGraceMs = milliseconds; }

void BeginCancelAccess(CAccessObject* a) {
  if (a->Has(0x80) || a->Has(0x8000)) return;
  a->Set(0x80 | 0x200);
  AccessLife* life = a->thread;
  life->refs++;
  WakeLoader(a);
  auto cancel = [a, life] {
    AccessNotify(a, nullptr, -1);
    {
      std::lock_guard<std::mutex> hold(life->lock);
      a->Clear(0x200);
    }
    life->changed.notify_all();
    std::unique_lock<std::mutex> hold(life->lock);
    if (!life->changed.wait_for(hold, std::chrono::milliseconds(g_cancelGraceMs.load()), [life] { return life->ended; })) {
      // The loader is stopped by force: every socket it waits on is shut down, so that the
      // blocking call returns and the loader ends (and cleans up) on its own.
      life->forced = true;
      if (a->socket != INVALID_SOCKET) shutdown(a->socket, 2);
      for (ACC_SOCKET s : life->watched) shutdown(s, 2);
      life->changed.wait(hold, [life] { return life->ended; });
    }
    hold.unlock();
    Unref(life);
  };
  if (!accessdesk::detail::StartLibraryThread(cancel)) {
    // The loader reports the end itself (EndLoader).
    {
      std::lock_guard<std::mutex> hold(life->lock);
      a->Clear(0x200);
    }
    life->changed.notify_all();
    Unref(life);
  }
}

void WaitWhileSuspended(CAccessObject* a) {
  std::unique_lock<std::mutex> hold(a->thread->lock);
  a->thread->changed.wait(hold, [a] { return a->suspendCount.load() <= 0 || a->Has(0x80); });
}

void AccessNotify(CAccessObject* a, const char* data, int count) {
  {
    std::lock_guard<std::mutex> hold(a->thread->notifyLock);
    if (a->Has(0x8000)) return;
    if (count == 0 || count == -1) {
      if (a->Has(0x200)) {
        // A canceller's report: the loader may be blocked on its socket, and a closed number
        // could be handed to another connection under it. Shut down, the call returns, and the
        // loader closes its handles itself at its cleanup.
        std::lock_guard<std::mutex> socket(a->thread->lock);
        if (a->socket != INVALID_SOCKET) shutdown(a->socket, 2);
      } else {
        CloseAccessHandles(a);
      }
      a->Set(0x8000);
    }
  }
  if (IsAccessUnloading() || !a->proc) return;
  BOOL go = a->proc(a, count > 0 ? data : nullptr, count, a->user1, a->user2);
  if (!go && count > 0) a->Set(0x80 | 0x8000);
}

void CloseAccessHandles(CAccessObject* a) {
  a->localFile.reset();
  {
    std::lock_guard<std::mutex> hold(a->thread->lock);
    if (a->socket != INVALID_SOCKET) {
      int error = 0;
      CAccString text;
      if (CloseSocket(a->socket, &error, text) != 0) a->SetError(9999, text);
    }
    a->socket = INVALID_SOCKET;
  }
  a->cacheWriteFile.reset();
}

void ReleaseAccessResources(CAccessObject* a) {
  CloseAccessHandles(a);
  accessdesk::cache::EndCopy(a);
  accessdesk::charset::FreeConverter(&a->charset);
  delete a->receiveBuffer;
  a->receiveBuffer = nullptr;
  {
    std::lock_guard<std::mutex> hold(a->thread->pushBackLock);
    delete a->pushBack;
    a->pushBack = nullptr;
  }
  delete[] a->outputBuffer;
  a->outputBuffer = nullptr;
  a->outputSize = 0;
  a->Clear(0x10000);
  delete[] a->body;
  a->body = nullptr;
  a->bodyLength = 0;
  FreePairs(a);
}

BOOL UseCacheCopy(CAccessObject* a) {
  if (accflat::IsEmpty(a->cacheFile)) return FALSE;
  if (a->expires != -1 && !(a->cacheEntryFlags & 0x2) && NowGmt() > a->expires) a->cacheEntryFlags |= 0x2;
  if (a->requestFlags & ACC_PREFER_CACHE) return TRUE;
  if ((a->requestFlags & ACC_POST) || (a->cacheEntryFlags & 0x10)) return FALSE;
  if (a->url && std::strchr(a->url, '?')) return FALSE;
  if (a->cacheEntryFlags & 0x3) return FALSE;
  switch (a->cacheMode) {
    case 1: return TRUE;
    case 2: return (a->cacheEntryFlags & 0x10000) || NowGmt() - a->loadDate < a->cacheDays * 86400;
    case 3: return (a->cacheEntryFlags & 0x10000) != 0;
    default: return FALSE;
  }
}

BOOL StartAccess(CAccessObject* a, const char* url, DWORD flags, const char* body, int bodyLength,
                 const char* const* headerPairs, int pairCount, AccessNotifyProc proc, LPARAM user1, LPARAM user2) {
  if (a->localFile || a->socket != INVALID_SOCKET || a->cacheWriteFile ||
      a->receiveBuffer || a->pushBack || a->body)
    ReleaseAccessResources(a);
  CAccString normal;
  if (!url || !*url) {
    a->SetError(9999, "URLが指定されていません。");
    return FALSE;
  }
  if (!GetCorrectURL(url, normal)) {
    a->SetError(9999, "URLアドレスが不適切です。");
    return FALSE;
  }
  if (normal.IsEmpty()) {
    a->SetError(9999, "URLが指定されていません。");
    return FALSE;
  }
  accflat::Copy(&a->url, normal);
  a->thread->framing = accessdesk::framing::LoadFraming();
  if (a->thread->origin.empty()) a->thread->origin = accessdesk::framing::ServerOf(normal);
  accflat::Empty(&a->requestTarget);
  accflat::Empty(&a->partUrl);
  static const char* const kSchemes[] = {"file:", "http:", "ftp:", "gopher:", "news:"};
  bool known = false;
  for (const char* s : kSchemes) known = known || StartsNoCase(normal, s);
  if (!known) {
    a->SetError(9999, "未対応のプロトコルです。");
    return FALSE;
  }
  if (!(flags & ACC_POST) && body && bodyLength > 0) {
    std::string joined = std::string(normal) + "?" + std::string(body, static_cast<size_t>(bodyLength));
    accflat::Copy(&a->url, joined.c_str());
    body = nullptr;
    bodyLength = 0;
    flags &= ~ACC_SEALED_FORM;
  }
  a->requestFlags = flags;
  if (body && bodyLength > 0) {
    a->body = HeapCopy(body, bodyLength);
    if (!a->body) {
      a->SetError(9999, "メモリを取得できませんでした。");
      return FALSE;
    }
    a->bodyLength = bodyLength;
  }
  if (headerPairs && pairCount > 0) {
    a->headerPairs = new (std::nothrow) char*[static_cast<size_t>(pairCount) * 2]();
    if (!a->headerPairs) return FALSE;
    a->pairCount = pairCount;
    for (int i = 0; i < pairCount * 2; ++i)
      if (!accflat::Copy(&a->headerPairs[i], headerPairs[i] ? headerPairs[i] : "") && headerPairs[i] && *headerPairs[i]) {
        FreePairs(a);
        return FALSE;
      }
  }
  a->proc = proc;
  a->user1 = user1;
  a->user2 = user2;
  a->cacheMode = (flags & ACC_RELOAD) ? 0 : (flags & ACC_CACHE_MODE3) ? 3 : static_cast<INT_PTR>(RegLoadCacheMode());
  a->cacheDays = static_cast<INT_PTR>(RegLoadCacheDays());
  a->codeType = 0;
  a->converterState = 0;
  const DWORD mode = flags & 0x7000;
  a->conversionMode = (mode >= 0x1000 && mode <= 0x6000) ? mode / 0x1000 - 1 : static_cast<INT_PTR>(RegLoadKanjiConvMode());
  a->startTick = GetTickCount();
  a->state = (a->state.load() & (0x800000 | 0x4000000)) | 0x20;
  a->errorCode = 0;
  accflat::Empty(&a->errorText);
  a->statusCode = 200;
  a->consumed = 0;
  a->received = 0;
  accflat::Empty(&a->responseHeader);
  accflat::Empty(&a->contentType);
  a->expires = a->loadDate = a->lastModified = -1;
  a->dataSize = 0;
  a->receiveBuffer = new (std::nothrow) CAccHeapBuffer;
  if (!a->receiveBuffer) {
    a->SetError(9999, "メモリを取得できませんでした。");
    return FALSE;
  }
  a->cacheEntryFlags = 0;
  if (StartsNoCase(a->url, "news:")) {
    if (!std::strchr(a->url, '@')) {
      a->SetError(9999, "ニュースのアーティクルではありません。");
      return FALSE;
    }
    a->Set(0x200000);
    std::string lower(a->url);
    for (char& c : lower) c = accessdesk::detail::LowerAscii(c);
    const size_t p = lower.find("?part=");
    if (p != std::string::npos) {
      const NewsRenderFunctions* nwr = NewsRender();
      if (!nwr) {
        a->SetError(9999, "NEWSRENDER.DLLをロードできませんでした。");
        return FALSE;
      }
      const std::string whole(a->url);
      const std::string article = whole.substr(0, p), part = whole.substr(p + 6);
      const bool hadHandle = a->newsArticle != nullptr;
      if (!hadHandle) {
        int h = nwr->open(article.c_str());
        if (h != 0 && h != -1) a->newsArticle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(h));
      }
      char file[260] = {};
      int headerLength = 0;
      if (a->newsArticle && nwr->getFileName(static_cast<int>(reinterpret_cast<intptr_t>(a->newsArticle)), part.c_str(),
                                              file, sizeof file, &headerLength, 0)) {
        CAccString target;
        GetCorrectURL(file, target);
        accflat::Copy(&a->requestTarget, target);
      } else if (hadHandle) {
        a->SetError(9999, "ニュースパートを読み込めませんでした。");
        return FALSE;
      } else {
        // The whole article is loaded and fed to the renderer; then the access starts again.
        accflat::Copy(&a->partUrl, whole.c_str());
        accflat::Copy(&a->url, article.c_str());
        a->Set(0x400000);
      }
    }
  }
  accessdesk::cache::FindInCache(a);
  if (StartsNoCase(a->url, "file:")) a->Set(0x10);
  const std::string whole(a->url);
  if (!accflat::IsEmpty(a->requestTarget)) {
    // a news part's own file
  } else if (a->Has(0x10)) {
    accflat::Copy(&a->requestTarget, whole.substr(0, whole.find_first_of("#?")).c_str());
  } else if (UseCacheCopy(a)) {
    CAccString target;
    GetCorrectURL(a->cacheFile, target);
    accflat::Copy(&a->requestTarget, target);
    a->Set(0x4);
  } else if (flags & ACC_CACHE_ONLY) {
    return FALSE;
  } else {
    accflat::Empty(&a->cacheFile);
    if (a->Has(0x200000)) {
      // The message ID in angle brackets, as ARTICLE takes it.
      std::string id = whole.substr(5);
      if (id.empty() || id[0] != '<') id = "<" + id + ">";
      if (id.find('%') != std::string::npos) {
        CAccString decoded;
        if (UnescapeURL(id.c_str(), decoded)) id = static_cast<const char*>(decoded);
      }
      accflat::Copy(&a->requestTarget, id.c_str());
    } else {
      accflat::Copy(&a->requestTarget, whole.substr(0, whole.find('#')).c_str());
    }
    if (accessdesk::cache::IsOpen() && !(a->requestFlags & ACC_NO_CACHE_WRITE)) a->Set(0x8);
  }
  LoaderProc loader = nullptr;
  if (StartsNoCase(a->requestTarget, "file:")) {
    loader = &FileLoader;
  } else {
    loader = NetworkLoader(a);
    if (!loader) return FALSE;
  }
  {
    std::lock_guard<std::mutex> hold(a->thread->lock);
    ++a->thread->loaders;
  }
  AccessLife* life = a->thread;
  if (!accessdesk::detail::StartLibraryThread([loader, a, life] {
        t_life = life;
        loader(a);
        t_life = nullptr;
      })) {
    std::lock_guard<std::mutex> hold(a->thread->lock);
    --a->thread->loaders;
    return FALSE;
  }
  return TRUE;
}
