// Gopher access over the socket helpers: menus become a generated page, documents are passed
// through, a search item without a query gets the search page, a telnet item starts the
// configured telnet program.
#include <cstring>
#include <string>
#include <vector>

#include "access_internal.h"
#include "accessdesk/accessdesk.h"
#include "ftpaccess.h"
#include "internal.h"
#include "user/dialogs.h"
#include "win32/owned.h"
#include "win32/process.h"
#include "win32/windows.h"
#include "winsock/winsock.h"

namespace {

const char kPageHead[] = "HTTP/1.0 200 Document follows\r\nContent-Type: text/html\r\n\r\n";

const char* IconOf(char type) {
  switch (type) {
    case '0': case '4': case '6': return "<IMG SRC=\"internal_icon_text\" ALT=\"[Text]\"><A HREF=\"";
    case '1': return "<IMG SRC=\"internal_icon_directory\" ALT=\"[Menu]\"><A HREF=\"";
    case '5': case '9': return "<IMG SRC=\"internal_icon_binary\" ALT=\"[Binary]\"><A HREF=\"";
    case '7': return "<IMG SRC=\"internal_icon_index\" ALT=\"[Index]\"><A HREF=\"";
    case '8': return "<IMG SRC=\"internal_icon_telnet\" ALT=\"[telnet]\"><A HREF=\"";
    case 'g': case 'I': return "<IMG SRC=\"internal_icon_image\" ALT=\"[Image]\"><A HREF=\"";
    default: return "<IMG SRC=\"internal_icon_unknown\" ALT=\"[Unknown]\"><A HREF=\"";
  }
}

void DeliverPage(CAccessObject* a, const std::string& page) {
  std::vector<char> copy(page.begin(), page.end());
  copy.push_back(0);
  if (ProcessAccessData(a, copy.data(), static_cast<int>(page.size())))
    while (!a->Has(0x80) && ProcessAccessData(a, nullptr, 0)) {
    }
}

void Report(CAccessObject* a, const char* text = nullptr) {
  if (text) a->SetError(9999, text);
  AccessNotify(a, nullptr, -1);
}

bool PlainHost(const char* host) {
  if (!host || !*host) return false;
  for (const char* p = host; *p; ++p) {
    const char c = *p;
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
          c == '_'))
      return false;
  }
  return true;
}

void StartTelnet(const char* host, int port, CAccessObject* a, const std::string& selector) {
  if (IsSilentMode()) return Report(a);
  CAccString app;
  RegLoadTelnetApp(app);
  if (app.IsEmpty()) return Report(a, "telnetアプリケーションが指定されていません。");
  bool started = false;
  if (PlainHost(host)) {
    // The program gets two arguments (itself and host:port); no shell sees them.
    std::string line = pel::win32::QuoteArgument(static_cast<const char*>(app)) + " " + host + ":" + std::to_string(port);
    std::vector<char> command(line.begin(), line.end());
    command.push_back(0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(app, command.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si,
                       &pi)) {
      pel::win32::ProcessHandles handles(pi);  // the program is not waited for
      started = true;
    }
  }
  if (!started) return Report(a, "telnetアプリケーションを起動できませんでした。");
  std::string text = "telnetアプリケーションを起動します。\n" + selector + " でログインしてください。";
  AccsMessageBox(text.c_str(), MB_OK | MB_ICONINFORMATION, 0);
  Report(a);
}

int Receive(CAccessObject* a, char* buffer, int size, void*) {
  int error = 0;
  CAccString text;
  int n = RecvSocket(a->socket, buffer, size < 1024 ? size : 1024, &error, text);
  if (n < 0 && !a->Has(0x80)) a->SetError(error, text);
  return n;
}

// The end of a menu in the bytes from `from` on: a line end, ".", a line end. The position
// just after the first line end, or npos.
size_t MenuEnd(const std::string& s, size_t from) {
  for (size_t i = from; i + 2 < s.size(); ++i) {
    const bool e1 = s[i] == '\r' || s[i] == '\n';
    const bool e3 = s[i + 2] == '\r' || s[i + 2] == '\n';
    if (e1 && s[i + 1] == '.' && e3) return i + 1;
  }
  return std::string::npos;
}

}  // namespace

void BuildGopherMenuPage(const char* menu, int length, CAccString& page) {
  std::string out = std::string(kPageHead) + "<HTML>\n<BODY>\n<H3>Gopher Menu</H3>\n<PRE>\n";
  const std::string s(menu ? menu : "", menu && length > 0 ? static_cast<size_t>(length) : 0);
  size_t at = 0;
  while (at < s.size()) {
    size_t end = s.find_first_of("\r\n", at);
    if (end == std::string::npos) break;
    std::string line = s.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] == '3') continue;
    std::string fields[4];
    size_t p = 1;
    bool usable = true;
    for (int f = 0; f < 4 && usable; ++f) {
      size_t tab = line.find('\t', p);
      if (tab == std::string::npos) {
        if (f < 3) usable = false;
        else fields[f] = line.substr(p);
        break;
      }
      fields[f] = line.substr(p, tab - p);
      p = tab + 1;
    }
    if (!usable) continue;
    const char type = line[0];
    out += IconOf(type);
    out += "gopher://" + PageText(fields[2]) + ":" + PageText(fields[3]) + "/" + PageText(std::string(1, type)) +
           PageText(fields[1]) + "\">" + PageText(fields[0]) + "</A>\n";
  }
  out += "</PRE>\n</BODY>\n</HTML>\n";
  page = out.c_str();
}

BOOL LoadGopherURL(const char* host, int port, CAccessObject* a) {
  CAccString h, rest, user, password;
  int urlPort = 0;
  if (!a->url || !SplitServerURL(a->url, h, &urlPort, rest, user, password)) return FALSE;
  std::string path = static_cast<const char*>(rest);
  path = path.substr(0, path.find('#'));
  accflat::Copy(&a->requestTarget, path.c_str());
  if (path.empty() || path[0] != '/') {
    Report(a, "URLアドレスが不適切です。");
    return TRUE;
  }
  const char type = path.size() > 1 ? path[1] : '\0';
  const std::string selector = path.size() > 2 ? path.substr(2) : std::string();
  bool menu = path == "/" || type == '1' || (type == '7' && path.find('?') != std::string::npos);
  switch (type) {
    case '7':
      if (!menu) {
        DeliverPage(a, std::string(kPageHead) +
                           "<HTML>\n<BODY>\n<H3>検索可能なGopherの索引</H3>\n<ISINDEX>\n</BODY>\n</HTML>\n");
        return TRUE;
      }
      break;
    case '2': Report(a, "CSO電話帳には未対応です。"); return TRUE;
    case '3': Report(a, "Gopherエラー"); return TRUE;
    case 'T': Report(a, "tn3270には未対応です。"); return TRUE;
    case '8': StartTelnet(host, port, a, selector); return TRUE;
    default: break;
  }
  ACC_SOCKET s = INVALID_SOCKET;
  int error = 0;
  CAccString text;
  if (!ConnectSocket(host, port, &s, &error, text)) {
    if (!a->Has(0x80)) a->SetError(error, text);
    return FALSE;
  }
  SetAccessSocket(a, s);
  std::string line = path == "/" ? std::string() : selector;
  if (type == '7') {
    size_t q = line.find('?');
    if (q != std::string::npos) {
      line[q] = '\t';
      CAccString query;
      // The query arrives escaped in the URL.
      if (UnescapeURL(line.c_str() + q + 1, query)) line = line.substr(0, q + 1) + static_cast<const char*>(query);
    }
  }
  if (line.find_first_of("\r\n") != std::string::npos) {
    Report(a, "URLアドレスが不適切です。");
    return TRUE;
  }
  line += "\r\n";
  if (SendSocket(a->socket, line.data(), static_cast<int>(line.size()), &error, text) < 0) {
    if (!a->Has(0x80)) a->SetError(error, text);
    AccessNotify(a, nullptr, -1);
    return TRUE;
  }
  if (menu) {
    std::string got;
    char block[1024];
    for (;;) {
      if (a->Has(0x80)) {
        AccessNotify(a, nullptr, -1);
        return TRUE;
      }
      int n = RecvSocket(a->socket, block, sizeof block, &error, text);
      if (n < 0) {
        if (!a->Has(0x80)) a->SetError(error, text);
        AccessNotify(a, nullptr, -1);
        return TRUE;
      }
      if (n == 0) break;
      const size_t before = got.size();
      got.append(block, static_cast<size_t>(n));
      size_t end = MenuEnd(got, before >= 2 ? before - 2 : 0);
      if (end != std::string::npos) {
        got.resize(end);
        break;
      }
    }
    CAccString page;
    BuildGopherMenuPage(got.data(), static_cast<int>(got.size()), page);
    DeliverPage(a, std::string(page));
    return TRUE;
  }
  switch (type) {
    case '0': case '4': case '6': accflat::Copy(&a->contentType, "text/plain"); break;
    case 'g':
      accflat::Copy(&a->contentType, "image/gif");
      a->codeType = kKanjiBinary;
      break;
    case '5': case '9': case 'I': a->codeType = kKanjiBinary; break;
    default: break;
  }
  char block[1024];
  ReadLoop(a, block, sizeof block, &Receive, nullptr);
  return TRUE;
}
