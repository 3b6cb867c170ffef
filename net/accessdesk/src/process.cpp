// Received data on their way to the caller: the response header is taken apart (redirects, the
// not-modified answer, logins), the content type and Japanese code are found, the data converted
// and reported.
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "access_internal.h"
#include "accessdesk/accessdesk.h"
#include "cache.h"
#include "charset.h"
#include "cookie.h"
#include "framing.h"
#include "internal.h"
#include "login.h"
#include "logindialog.h"
#include "user/dialogs.h"
#include "win32/codepage.h"
#include "win32/file.h"

using accessdesk::detail::StartsNoCase;

namespace {

const char* const kNeverText[] = {
    "application/octet-stream", "application/postscript", "application/rtf", "application/pdf",
    "application/x-compress",   "application/x-director", "application/x-gzip", "application/x-tar",
    "application/zip",          "audio/basic",            "audio/x-wav",        "image/gif",
    "image/jpeg",               "image/x-bitmap",         "image/x-MS-bmp",     "video/mpeg",
    "video/quicktime",          "video/x-msvideo",
};

// Each is followed by a blank or ">" (the marker that the web collector writes last).
const char* const kHtmlOpenings[] = {"<html", "<!doctype html", "<skiffbase"};

// Redirects lead only where a server may send its reader: web and FTP pages, never local
// files or the other protocols a page could reach a service with.
bool FollowableScheme(const char* url) {
  for (const char* s : {"http:", "ftp:"})
    if (StartsNoCase(url, s)) return true;
  return false;
}

std::vector<const char*> PairPointers(const CAccessObject* a, const char* skip) {
  std::vector<const char*> out;
  for (INT_PTR i = 0; a->headerPairs && i < a->pairCount; ++i) {
    const char* name = a->headerPairs[2 * i];
    if (skip && name && accessdesk::detail::EqualNoCase(name, skip)) continue;
    out.push_back(name ? name : "");
    out.push_back(a->headerPairs[2 * i + 1] ? a->headerPairs[2 * i + 1] : "");
  }
  return out;
}

// A restart on the same object from its running loader; FALSE when it did not start.
BOOL Restart(CAccessObject* a, const std::string& url, DWORD flags, bool keepRequest, INT_PTR redirects) {
  std::string body;
  std::vector<std::string> pairs;
  if (keepRequest) {
    if (a->body) body.assign(a->body, static_cast<size_t>(a->bodyLength));
    for (const char* p : PairPointers(a, nullptr)) pairs.emplace_back(p);
  }
  std::vector<const char*> pointers;
  for (const std::string& p : pairs) pointers.push_back(p.c_str());
  ReleaseAccessResources(a);
  a->redirectCount = redirects;
  if (StartAccess(a, url.c_str(), flags, body.data(), static_cast<int>(body.size()), pointers.data(),
                  static_cast<int>(pointers.size() / 2), a->proc, a->user1, a->user2)) {
    a->Set(0x1000);
    return TRUE;
  }
  AccessNotify(a, nullptr, -1);
  return FALSE;
}

bool IsNeverText(const char* type) {
  for (const char* t : kNeverText)
    if (accessdesk::detail::EqualNoCase(type, t)) return true;
  return false;
}

// The opening of a page, after blanks, a byte-order mark and an XML declaration: an opening of
// the list followed by a blank or the tag's end.
bool LooksLikeHtml(const char* data, int n, bool utf16) {
  std::string s;
  for (int i = 0; i < n && s.size() < 512; i += utf16 ? 2 : 1) {
    char c = data[i];
    if (utf16 && i + 1 < n && data[i + 1]) break;
    s += accessdesk::detail::LowerAscii(c);
  }
  size_t p = s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  auto blanks = [&] {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\r' || s[p] == '\n')) ++p;
  };
  blanks();
  if (s.compare(p, 5, "<?xml") == 0) {
    const size_t end = s.find("?>", p);
    if (end == std::string::npos) return false;
    p = end + 2;
    blanks();
  }
  for (const char* o : kHtmlOpenings) {
    const size_t n = std::strlen(o);
    if (s.compare(p, n, o) != 0 || p + n >= s.size()) continue;
    const char after = s[p + n];
    if (after == ' ' || after == '>' || after == '\t' || after == '\r' || after == '\n') return true;
  }
  return false;
}

// A code the server or the page names. A page's own META naming UTF-16 cannot be right (it
// was read as single bytes): it is taken as UTF-8.
void TakeDeclaredCode(CAccessObject* a, const char* name, bool fromPage = false) {
  namespace cs = accessdesk::charset;
  void* converter = nullptr;
  int code = cs::CodeOfName(name ? name : "", &converter);
  if (fromPage && code == kKanjiUtf16) code = kKanjiUtf8;
  if (code == kKanjiUndecided) return;
  cs::FreeConverter(&a->charset);
  a->charset = converter;
  a->codeType = code;
}

// The login retry. A login stored for this very host and realm is sent unasked; one of another
// realm of the host, or one kept in the registry, only fills the dialog in.
bool LoginRetry(CAccessObject* a, const CAccString& header) {
  namespace login = accessdesk::login;
  const char* p = header;
  const char* end = p + header.GetLength();
  CAccString value, scheme, realm, chosenScheme, chosenRealm;
  int chosen = 0;  // 2 VornAuth, 1 Basic
  while (p < end) {
    const char* next = GetHeaderField(p, static_cast<int>(end - p), "WWW-Authenticate", value);
    if (!next) break;
    login::ParseAuthenticate(value, scheme, realm);
    int rank = accessdesk::detail::EqualNoCase(scheme, "VornAuth") ? 2
               : accessdesk::detail::EqualNoCase(scheme, "Basic")  ? 1
                                                                    : 0;
    if (rank > chosen) {
      chosen = rank;
      chosenScheme = scheme;
      chosenRealm = realm;
    }
    if (next <= p) break;
    p = next;
  }
  if (!chosen) return false;
  CAccString host;
  GetHostFromURL(a->url, host);
  const char* earlier = nullptr;
  for (INT_PTR i = 0; a->headerPairs && i < a->pairCount; ++i)
    if (a->headerPairs[2 * i] && accessdesk::detail::EqualNoCase(a->headerPairs[2 * i], "Authorization"))
      earlier = a->headerPairs[2 * i + 1] ? a->headerPairs[2 * i + 1] : "";
  auto refusedBefore = [&] { return GetNotAccessCanceledAuth() && IsCanceledAuth(host, chosenRealm); };
  auto stop = [&] {
    if (a->errorCode == 0) a->SetError(401, "認証されませんでした。ユーザー名とパスワードが必要です。");
    AccessNotify(a, nullptr, -1);
    return true;
  };
  CAccString user, password;
  bool ask = true;
  if (earlier) {
    if (IsSilentMode() || refusedBefore()) return stop();
    if (AccsMessageBox("ユーザー名とパスワードが一致しません。再度入力し直してください。", MB_OKCANCEL, 0) !=
        IDOK) {
      AddCanceledAuth(host, chosenRealm);
      return stop();
    }
    DecodeAuthorization(earlier, user, password);
    login::Scrub(password);
  } else if (login::Find(host, chosenRealm, user, password, 0, true)) {
    ask = false;
  } else if (!RegLoadAuthData(host, chosenRealm, user, password, 0)) {
    login::Find(host, chosenRealm, user, password, 0, false);
  }
  if (ask) {
    if (IsSilentMode() || refusedBefore()) return stop();
    std::string site(host);
    if (!chosenRealm.IsEmpty()) site += std::string(" (") + static_cast<const char*>(chosenRealm) + ")";
    accflat::Copy(&a->loginSite, site.c_str());
    accflat::Copy(&a->loginUser, user);
    accflat::Copy(&a->loginPassword, password);
    login::Scrub(password);
    if (login::ShowLoginDialog(0, a) != IDOK) {
      AddCanceledAuth(host, chosenRealm);
      return stop();
    }
    user = a->loginUser ? a->loginUser : "";
    password = a->loginPassword ? a->loginPassword : "";
    if (a->loginPassword) std::memset(a->loginPassword, 0, std::strlen(a->loginPassword));
    SetAuthData(host, chosenRealm, user, password, RegLoadAuthSave() == 1, 0);
  }
  CAccString credentials;
  BOOL made = chosen == 2 ? EncodeAuthData(user, password, credentials)
                          : MakeBasicAuthString(user, password, credentials);
  login::Scrub(password);
  if (!made) {
    a->SetError(9999, "認証データが不適切です。");
    return stop();
  }
  std::string authorization = std::string(chosenScheme) + " " + static_cast<const char*>(credentials);
  login::Scrub(credentials);
  std::string body;
  if (a->body) body.assign(a->body, static_cast<size_t>(a->bodyLength));
  std::vector<std::string> pairs;
  for (const char* q : PairPointers(a, "Authorization")) pairs.emplace_back(q);
  pairs.emplace_back("Authorization");
  pairs.push_back(authorization);
  std::vector<const char*> pointers;
  for (const std::string& q : pairs) pointers.push_back(q.c_str());
  std::string url(a->url);
  DWORD flags = static_cast<DWORD>(a->requestFlags);
  ReleaseAccessResources(a);
  a->redirectCount = 0;
  BOOL started = StartAccess(a, url.c_str(), flags, body.data(), static_cast<int>(body.size()), pointers.data(),
                             static_cast<int>(pointers.size() / 2), a->proc, a->user1, a->user2);
  for (std::string* s : {&authorization, &pairs.back()}) {
    std::memset(s->data(), 0, s->size());
    s->clear();
  }
  if (started) {
    a->Set(0x1000);
  } else {
    AccessNotify(a, nullptr, -1);
  }
  return true;
}

BOOL Fail(CAccessObject* a, const char* text) {
  if (text) a->SetError(9999, text);
  AccessNotify(a, nullptr, -1);
  return FALSE;
}

// An answer of the server that is no page: its status code and the words of its status line.
BOOL FailStatus(CAccessObject* a, const CAccString& header) {
  const char* text = header;
  const char* end = text + header.GetLength();
  const char* p = text;
  while (p < end && *p != ' ' && *p != '\r' && *p != '\n') ++p;  // past "HTTP/1.x"
  while (p < end && *p == ' ') ++p;
  std::string words;
  for (; p < end && *p != '\r' && *p != '\n' && words.size() < 80; ++p)
    if (static_cast<unsigned char>(*p) >= 0x20 && static_cast<unsigned char>(*p) < 0x7F) words += *p;
  CAccString message;
  message.Format("サーバーがエラーを返しました。(%s)", words.c_str());
  a->SetError(static_cast<int>(a->statusCode), message);
  AccessNotify(a, nullptr, -1);
  return FALSE;
}

// A redirect goes where the user could have gone by typing: a page of the web or of an FTP
// server, and an address of this machine or its network only when the first URL named it.
bool RedirectAllowed(CAccessObject* a, const char* target) {
  if (!FollowableScheme(target)) return false;
  const std::string server = accessdesk::framing::ServerOf(target);
  if (server.empty()) return false;
  if (server == a->thread->origin) return true;
  std::string host = server.substr(0, server.rfind(':'));
  return !accessdesk::framing::IsPrivateHost(host);
}

// The framing of an HTTP response: its length or the chunked coding, and no content coding the
// request did not ask for (it asks for none). FALSE: the access has ended.
BOOL TakeFraming(CAccessObject* a, const CAccString& header) {
  accessdesk::framing::LoadFraming& f = a->thread->framing;
  const char* text = header;
  const int n = header.GetLength();
  CAccString name, value;
  int64_t length = -1;
  for (const char* at = text; at && at < text + n;) {
    const char* next = GetNextHeader(at, static_cast<int>(text + n - at), name, value);
    if (accessdesk::detail::EqualNoCase(name, "Transfer-Encoding")) {
      std::string coding(value);
      for (char& c : coding) c = accessdesk::detail::LowerAscii(c);
      while (!coding.empty() && (coding.back() == ' ' || coding.back() == '\t')) coding.pop_back();
      if (coding != "chunked" && coding != "identity") return Fail(a, "対応していない転送形式の応答です。");
      if (coding == "chunked") f.chunked = true;
    } else if (accessdesk::detail::EqualNoCase(name, "Content-Encoding")) {
      std::string coding(value);
      for (char& c : coding) c = accessdesk::detail::LowerAscii(c);
      if (coding.find_first_not_of(" \t") != std::string::npos && coding.find("identity") == std::string::npos)
        return Fail(a, "圧縮された応答には対応していません。");
    } else if (accessdesk::detail::EqualNoCase(name, "Content-Length")) {
      int64_t v = -1;
      if (!accessdesk::framing::ParseContentLength(value, &v) || (length >= 0 && v != length))
        return Fail(a, "応答ヘッダのデータ長が不適切です。");
      length = v;
    }
    at = next;
  }
  if (!f.chunked) f.length = length;
  return TRUE;
}

// FALSE: the access was restarted or ended.
BOOL TakeHeader(CAccessObject* a, int length, bool* handled) {
  CAccHeapBuffer* in = a->receiveBuffer;
  accessdesk::framing::LoadFraming& f = a->thread->framing;
  CAccString header;
  CompleteLineEnds(in->GetData(), length, header);
  a->Set(0x2);
  a->Clear(0x1);
  accflat::Copy(&a->responseHeader, header);
  const int n = header.GetLength();
  a->statusCode = GetNumber(header, n, a->Has(0x200000) ? 0 : 1);
  const bool news = a->Has(0x200000);
  const bool network = f.http && !a->Has(0x4);
  CAccString value;
  const INT_PTR status = a->statusCode;
  if (!news && (status == 301 || status == 302 || status == 303 || status == 307 || status == 308)) {
    *handled = true;
    if (a->redirectCount >= 5) return Fail(a, "リダイレクトの回数が多すぎます。");
    if (GetHeaderField(header, n, "Location", value)) {
      CAccString target;
      if (value.IsEmpty()) return Fail(a, "リダイレクト先が指定されていません。");
      if (!GetEntireURL(a->url, value, target) || !RedirectAllowed(a, target))
        return Fail(a, "リダイレクト先のURLが不適切です。");
      Restart(a, std::string(target), static_cast<DWORD>(a->requestFlags & ~ACC_POST), false, a->redirectCount + 1);
      return FALSE;
    }
    *handled = false;
  }
  if (!news && status == 401 && LoginRetry(a, header)) {
    *handled = true;
    return FALSE;
  }
  if (!news && status == 304) {
    a->Set(0x4000000);
    accessdesk::cache::Renew(a->url, a->body ? static_cast<int>(a->bodyLength) : 0, a->body);
    Restart(a, std::string(a->url), static_cast<DWORD>(a->requestFlags | ACC_PREFER_CACHE), true, 0);
    *handled = true;
    return FALSE;
  }
  if (network && (status < 200 || status > 299)) {
    *handled = true;
    return FailStatus(a, header);
  }
  if (network && !TakeFraming(a, header)) {
    *handled = true;
    return FALSE;
  }
  if (!news && !a->Has(0x4)) {
    CAccString name, cookie;
    const char* text = header;
    for (const char* at = text; at && at < text + n;) {
      const char* next = GetNextHeader(at, static_cast<int>(text + n - at), name, cookie);
      if (accessdesk::detail::EqualNoCase(name, "Set-Cookie")) accessdesk::cookie::AcceptSetCookie(a->url, cookie);
      at = next;
    }
  }
  if (GetHeaderField(header, n, "Content-Type", value)) {
    CAccString charset;
    if (GetHeaderField2(value, "charset", charset)) TakeDeclaredCode(a, static_cast<const char*>(charset));
    std::string type(value);
    type = type.substr(0, type.find_first_of(" ;\t\r\n"));
    accflat::Copy(&a->contentType, type.c_str());
  }
  if (news) {
    // A part keeps its own type unless it is a container again.
    std::string lower(a->url ? a->url : "");
    for (char& c : lower) c = accessdesk::detail::LowerAscii(c);
    const bool part = lower.find("?part=") != std::string::npos;
    if (!part || StartsNoCase(a->contentType, "multipart/") || StartsNoCase(a->contentType, "message/") ||
        accflat::IsEmpty(a->contentType))
      accflat::Copy(&a->contentType, "application/x-pl-news");
  }
  if (network) {
    a->dataSize = f.length >= 0 ? static_cast<INT_PTR>(f.length) : 0;
  } else if (GetHeaderField(header, n, "Content-Length", value)) {
    a->dataSize = latoi(value);
  }
  int32_t t;
  if (GetHeaderField(header, n, "Last-Modified", value) && ConvertTime(value, &t)) a->lastModified = t;
  if (GetHeaderField(header, n, "Expires", value) && ConvertTime(value, &t)) a->expires = t;
  in->RemoveFront(length);
  return TRUE;
}

// Body bytes of the network on their way into the receive buffer: a chunked body is taken
// apart, a body of known length cut at its length. FALSE: the access has ended.
BOOL TakeBody(CAccessObject* a, const char* data, size_t n) {
  accessdesk::framing::LoadFraming& f = a->thread->framing;
  CAccHeapBuffer* in = a->receiveBuffer;
  if (f.complete || n == 0) return TRUE;  // bytes past the body's end are not the page's
  if (f.chunked) {
    std::string payload;
    size_t used = 0;
    const auto r = f.chunks.Feed(data, n, &payload, &used);
    if (r == accessdesk::framing::ChunkDecoder::kBad) return Fail(a, "応答のデータ形式が不適切です。");
    if (!payload.empty() && !in->Append(payload.data(), static_cast<int>(payload.size())))
      return Fail(a, "メモリを取得できませんでした。");
    f.body += static_cast<int64_t>(payload.size());
    if (r == accessdesk::framing::ChunkDecoder::kDone) f.complete = true;
    return TRUE;
  }
  if (f.length >= 0 && static_cast<int64_t>(n) > f.length - f.body) n = static_cast<size_t>(f.length - f.body);
  if (n > 0 && !in->Append(data, static_cast<int>(n))) return Fail(a, "メモリを取得できませんでした。");
  f.body += static_cast<int64_t>(n);
  if (f.length >= 0 && f.body >= f.length) f.complete = true;
  return TRUE;
}

// Where the header ends in the receive buffer (0: not yet). Only the bytes not searched before
// are searched, so a header that arrives in many blocks costs its length once.
size_t HeaderEnd(const CAccHeapBuffer* in, size_t* scanned) {
  const char* b = in->GetData();
  const size_t n = static_cast<size_t>(in->GetLength());
  size_t i = *scanned > 2 ? *scanned - 2 : 0;
  for (; i < n; ++i) {
    const void* lf = std::memchr(b + i, '\n', n - i);
    if (!lf) break;
    i = static_cast<size_t>(static_cast<const char*>(lf) - b);
    if (i + 2 < n && b[i + 1] == '\r' && b[i + 2] == '\n') return i + 3;
    if (i + 1 < n && b[i + 1] == '\n') return i + 2;
    if (i + 2 >= n) break;  // the end may still come with the next bytes
  }
  *scanned = n;
  return 0;
}

// The article of a pending news part goes to the renderer, nothing to the caller; at its end
// the access starts again on the part, which the renderer has put in a file by then.
BOOL FeedNewsPart(CAccessObject* a, int count) {
  CAccHeapBuffer* in = a->receiveBuffer;
  const NewsRenderFunctions* nwr = NewsRender();
  const int h = static_cast<int>(reinterpret_cast<intptr_t>(a->newsArticle));
  if (!nwr || !a->newsArticle) return Fail(a, "読み込みに失敗しました。");
  if (a->Has(0x20)) {
    a->Clear(0x20);
    if (!accflat::IsEmpty(a->responseHeader) && !nwr->setHeader(h, a->responseHeader))
      return Fail(a, "読み込みに失敗しました。");
  }
  const int consumed = in->GetLength();
  if (consumed > 0 &&
      !nwr->setData(h, reinterpret_cast<const unsigned char*>(in->GetData()), consumed))
    return Fail(a, "読み込みに失敗しました。");
  in->RemoveFront(consumed);
  a->received += consumed;
  if (count != 0) return TRUE;
  if (!nwr->setData(h, nullptr, 0)) return Fail(a, "読み込みに失敗しました。");
  const std::string part(a->partUrl ? a->partUrl : "");
  Restart(a, part, static_cast<DWORD>(a->requestFlags), false, 0);
  return FALSE;
}

}  // namespace

BOOL ProcessAccessData(CAccessObject* a, const char* data, int count) {
  accessdesk::framing::LoadFraming& f = a->thread->framing;
  CAccHeapBuffer* in = a->receiveBuffer;
  if (count < 0) {
    // A failure in the middle of the body: what came is delivered first, then the failure.
    if (!f.http || !in || !a->Has(0x2) || a->Has(0x80) || a->Has(0x400000) || in->GetLength() == 0)
      return Fail(a, nullptr);
    f.failAtEnd = true;
    count = 0;
  }
  if (!in) return Fail(a, "メモリを取得できませんでした。");
  if (count > 0) {
    if (a->Has(0x2) && f.http && !a->Has(0x4)) {
      if (!TakeBody(a, data, static_cast<size_t>(count))) return FALSE;
    } else if (!in->Append(data, count)) {
      return Fail(a, "メモリを取得できませんでした。");
    }
  }
  bool parsedNow = false;
  if (!a->Has(0x2)) {
    if (count == 0 && !a->Has(0x1) && !f.http) {
      a->Set(0x2);
    } else if (!a->Has(0x1)) {
      if (a->Has(0x200000)) {
        a->Set(0x1);
      } else {
        // A status line is short: what has not shown one in its first 256 bytes has none.
        const int n = in->GetLength();
        int verdict = n > 0 ? CheckHttpHeader(in->GetData(), n < 256 ? n : 256) : -1;
        if (verdict < 0 && n >= 256) verdict = 0;
        if (verdict > 0) {
          a->Set(0x1);
        } else if (verdict < 0 && count > 0) {
          return TRUE;  // more bytes decide
        } else if (f.http && !a->Has(0x4)) {
          return Fail(a, n ? "HTTPの応答ではありません。" : "サーバーから応答がありませんでした。");
        } else {
          a->Set(0x2);
        }
      }
    }
    if (a->Has(0x1)) {
      const size_t limit = RegLoadMaxHeaderSize();
      const size_t end = HeaderEnd(in, &f.headerScanned);
      if (end > limit || (!end && static_cast<size_t>(in->GetLength()) > limit))
        return Fail(a, "応答ヘッダが大きすぎます。");
      if (!end && count > 0) return TRUE;
      const int length = end ? static_cast<int>(end) : in->GetLength();
      bool handled = false;
      if (!TakeHeader(a, length, &handled)) return FALSE;
      parsedNow = true;
      if (f.http && !a->Has(0x4) && in->GetLength() > 0) {
        // The body bytes that came with the header go through the framing too.
        const std::string rest(in->GetData(), static_cast<size_t>(in->GetLength()));
        in->RemoveFront(in->GetLength());
        if (!TakeBody(a, rest.data(), rest.size())) return FALSE;
      }
    }
  }
  if (count == 0 && f.http && a->Has(0x2) && !a->Has(0x4) && !f.failAtEnd &&
      ((f.chunked && !f.complete) || (f.length >= 0 && f.body < f.length))) {
    // The connection closed before the body the server announced was whole.
    a->SetError(9999, "データが途中で切れました。");
    f.failAtEnd = true;
  }
  const int endReport = f.failAtEnd ? -1 : 0;
  if (a->localFile && a->dataSize == 0 && !parsedNow) {
    DWORD high = 0;
    a->dataSize = static_cast<INT_PTR>(GetFileSize(a->localFile.get(), &high));
  }
  if (!a->Has(0x4)) a->loadDate = static_cast<INT_PTR>(std::time(nullptr));
  if (count == 0 && !a->Has(0x80) && !f.failAtEnd) a->Set(0x40);
  if (a->Has(0x400000)) return FeedNewsPart(a, count);
  if (in->GetLength() == 0 && count != 0) return TRUE;

  bool checkHtml = false;
  if (accflat::IsEmpty(a->contentType)) {
    CAccString type;
    GetTypeFromURL(a->requestTarget, type);
    if (!type.IsEmpty() && type.Compare("Unknown")) accflat::Copy(&a->contentType, type);
  }
  if (accflat::IsEmpty(a->contentType) || a->codeType == 0) {
    if (in->GetLength() < 1024 && count != 0) return TRUE;  // wait for enough to sniff
  }
  if (accflat::IsEmpty(a->contentType)) {
    int sniffed = GetKanjiCodeType(reinterpret_cast<const unsigned char*>(in->GetData()),
                                   in->GetLength() < 4096 ? in->GetLength() : 4096);
    if (sniffed == kKanjiBinary) {
      const char* d = in->GetData();
      const int n = in->GetLength();
      accflat::Copy(&a->contentType, n >= 3 && !std::memcmp(d, "GIF", 3) ? "image/gif"
                                     : n >= 2 && !std::memcmp(d, "BM", 2) ? "image/x-MS-bmp"
                                                                          : "Unknown");
    } else {
      accflat::Copy(&a->contentType, "text/plain");
      checkHtml = true;
    }
    if (a->codeType == 0) a->codeType = sniffed;
  }
  // A page names its own code in its first bytes; the server's word came first.
  if (a->codeType == 0 && a->Has(0x20) && !IsNeverText(a->contentType) &&
      (StartsNoCase(a->contentType, "text/html") || (checkHtml && LooksLikeHtml(in->GetData(), in->GetLength(), false))))
    TakeDeclaredCode(a, accessdesk::charset::NamedInPage(in->GetData(), in->GetLength() < 4096 ? in->GetLength() : 4096)
                            .c_str(),
                     true);
  if (a->codeType == kKanjiUtf8 && a->Has(0x20) &&
      !accessdesk::charset::WellFormedUtf8(reinterpret_cast<const unsigned char*>(in->GetData()),
                                           in->GetLength() < 4096 ? in->GetLength() : 4096))
    a->codeType = GetKanjiCodeType(reinterpret_cast<const unsigned char*>(in->GetData()),
                                   in->GetLength() < 4096 ? in->GetLength() : 4096);
  if (a->codeType == 0) {
    a->codeType = a->Has(0x20) && IsNeverText(a->contentType)
                      ? kKanjiBinary
                      : GetKanjiCodeType(reinterpret_cast<const unsigned char*>(in->GetData()),
                                         in->GetLength() < 4096 ? in->GetLength() : 4096);
  }
  if (!(a->codeType == kKanjiBinary && !StartsNoCase(a->contentType, "text/")) && a->conversionMode != 0 &&
      a->conversionMode != 6) {
    static const int kForced[] = {0, kKanjiSjis, kKanjiJis, kKanjiEuc, kKanjiBinary, kKanjiUtf16};
    if (a->conversionMode >= 1 && a->conversionMode <= 5) a->codeType = kForced[a->conversionMode];
  }

  const bool utf16 = (a->requestFlags & ACC_UTF16) != 0;
  int consumed = 0, written = 0;
  if (!a->outputBuffer) {
    int size = in->GetLength() * 2;
    if (size > 24576) size = 24576;
    if (size == 0) {
      AccessNotify(a, nullptr, endReport);
      return FALSE;
    }
    a->outputBuffer = new (std::nothrow) char[static_cast<size_t>(size)];
    if (!a->outputBuffer) return Fail(a, "メモリを取得できませんでした。");
    a->outputSize = size;
  }
  const int room = static_cast<int>(a->outputSize);
  if (!std::strcmp(a->contentType, "application/x-pl-news") || (a->codeType == kKanjiUtf16 && utf16)) {
    consumed = in->GetLength() < room ? in->GetLength() : room;
    if (a->codeType == kKanjiUtf16 && utf16) consumed &= ~1;
    std::memcpy(a->outputBuffer, in->GetData(), static_cast<size_t>(consumed));
    written = consumed;
  } else {
    uint32_t used = 0, out = 0, jis = static_cast<uint32_t>(a->converterState);
    uint32_t carry = a->Has(0x1000000) ? 1 : a->Has(0x2000000) ? 2 : 0;
    std::vector<unsigned char> half;
    unsigned char* dest = reinterpret_cast<unsigned char*>(a->outputBuffer);
    uint32_t destSize = static_cast<uint32_t>(room);
    if (utf16) {
      half.resize(static_cast<size_t>(room / 2));
      dest = half.data();
      destSize = static_cast<uint32_t>(half.size());
    }
    // Undecided bytes are copied as they come; high bytes at the end of a block may begin a
    // character whose rest, with the next block, decides the code.
    uint32_t take = static_cast<uint32_t>(in->GetLength());
    if (a->codeType == kKanjiUndecided && count != 0)
      for (int k = 0; k < 3 && take > 0 && static_cast<unsigned char>(in->GetData()[take - 1]) >= 0x80; ++k) --take;
    if (a->codeType == kKanjiDeclared && a->charset)
      accessdesk::charset::Convert(a->charset, reinterpret_cast<const unsigned char*>(in->GetData()), take, &used, dest,
                                   destSize, &out);
    else
      ConvertKanjiCodeEx(reinterpret_cast<const unsigned char*>(in->GetData()), take, &used, dest, destSize, &out,
                         static_cast<int>(a->codeType), &jis, &carry);
    a->converterState = jis;
    if (carry == 1) a->Set(0x1000000);
    if (carry == 2) a->Set(0x2000000);
    consumed = static_cast<int>(used);
    written = static_cast<int>(out);
    if (utf16) {
      int chars = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(half.data()), written,
                                      reinterpret_cast<LPWSTR>(a->outputBuffer), room / 2);
      written = chars * 2;
    }
  }
  if (checkHtml && LooksLikeHtml(in->GetData(), in->GetLength(), utf16 && a->codeType == kKanjiUtf16))
    accflat::Copy(&a->contentType, "text/html");
  if (a->Has(0x20)) {
    a->Clear(0x20);
    // The first data: a response of status 2xx gets its cache copy.
    if (a->Has(0x8) && a->statusCode >= 200 && a->statusCode <= 299 && !a->cacheWriteFile &&
        !accessdesk::cache::BeginCopy(a))
      return Fail(a, "キャッシュファイルを作成できませんでした。");
  }
  if (a->Has(0x8)) accessdesk::cache::WriteCopy(a, in->GetData(), consumed);
  in->RemoveFront(consumed);
  a->received += consumed;
  if (count == 0) {
    if (written == 0) {
      AccessNotify(a, nullptr, endReport);
      return FALSE;
    }
    AccessNotify(a, a->outputBuffer, written);
    return !a->Has(0x80);
  }
  if (written > 0) {
    AccessNotify(a, a->outputBuffer, written);
    return !a->Has(0x80);
  }
  return TRUE;  // nothing came out of this block yet: read on
}
