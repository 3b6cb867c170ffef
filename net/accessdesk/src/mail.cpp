// Mail sending over SMTP, synchronously on the caller's thread: one transaction per call, with
// Shift-JIS text sent as ISO-2022-JP (MIME encoded words in the headers).
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "accessdesk/dialup.h"
#include "ftpaccess.h"
#include "internal.h"
#include "user/dialogs.h"
#include "user/controls.h"
#include "user/messages.h"
#include "user/resources.h"
#include "user/user.h"
#include "win32/time.h"
#include "win32/windows.h"
#include "winsock/winsock.h"

using accessdesk::detail::EqualNoCase;
using accessdesk::detail::IsDigit;
using accessdesk::detail::Lead;

const PelResourceTable* AccessDeskResources();

namespace {

bool HasHigh(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return true;
  return false;
}
bool HasHigh(const std::string& s) { return HasHigh(s.data(), s.size()); }

// A line end or NUL inside a value that goes into a command or a header line would start
// another one.
bool LineSafe(const char* s) {
  for (; s && *s; ++s)
    if (*s == '\r' || *s == '\n') return false;
  return true;
}

std::string Cleaned(const char* name) {
  std::string s;
  for (const char* p = name ? name : ""; *p; ++p)
    if (*p != '\r' && *p != '\n' && *p != '\t') s += *p;
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// The client's own name for HELO (RFC 5321 4.1.1.1), never a part of the user's address.
std::string HeloName() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || !host[0] || !LineSafe(host) || std::strchr(host, ' '))
    return "localhost";
  return host;
}

// Every line end as CR LF: SMTP carries no bare LF or CR (RFC 5321 2.3.8).
std::string CrLf(const char* text, int length) {
  std::string out;
  out.reserve(static_cast<size_t>(length) + 64);
  for (int i = 0; i < length; ++i) {
    if (text[i] == '\r') {
      out += "\r\n";
      if (i + 1 < length && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Encoded(const std::string& s) {
  if (!HasHigh(s)) return s;
  CAccString out;
  EncodeHeaderText(s.c_str(), out);
  return static_cast<const char*>(out);
}

bool Send(ACC_SOCKET s, const std::string& text) {
  int error = 0;
  CAccString t;
  return SendSocket(s, text.data(), static_cast<int>(text.size()), &error, t) == static_cast<int>(text.size());
}

int Reply(ACC_SOCKET s) {
  CAccString text, errorText;
  int error = 0;
  return ReadSmtpReply(s, text, &error, errorText);
}

// A raw message ends at its last line "."; a "." line before it would end DATA early.
bool RawBodyIsOneMessage(const char* body, int length) {
  const std::string s(body, static_cast<size_t>(length));
  const size_t endLength = s.size() >= 5 && s.compare(s.size() - 5, 5, "\r\n.\r\n") == 0 ? 5 : 3;
  const size_t last = s.size() - endLength + (endLength == 5 ? 2 : 1);  // where the final "." stands
  for (size_t i = 0; i < s.size(); ++i) {
    const bool lineStart = i == 0 || s[i - 1] == '\n' || s[i - 1] == '\r';
    if (!lineStart || s[i] != '.' || i == last) continue;
    if (i + 1 < s.size() && (s[i + 1] == '\r' || s[i + 1] == '\n')) return false;
  }
  return true;
}

std::atomic<int (*)()>& WarningRunner() {
  static std::atomic<int (*)()> r{nullptr};
  return r;
}

constexpr int kWarnCheck = 1008;

// lParam 1: the modeless form, which ends by destroying itself.
INT_PTR CALLBACK WarningProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrA(dlg, DWLP_USER, lp);
    CheckDlgButton(dlg, kWarnCheck, RegLoadSendMailWarning() ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    RegSaveSendMailWarning(IsDlgButtonChecked(dlg, kWarnCheck) == BST_CHECKED ? 1 : 0);
    if (GetWindowLongPtrA(dlg, DWLP_USER) == 1)
      DestroyWindow(dlg);
    else
      EndDialog(dlg, LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void SetMailWarningRunner(int (*runner)()) { WarningRunner() = runner; }

HWND CreateMailWarningDialog(HWND owner) {
  if (!AccessDeskResources()) return nullptr;
  return CreateDialogParamA(accessdesk::detail::OwnModule(), MAKEINTRESOURCEA(132), owner, WarningProc, 1);
}

int SmtpReplyCode(const char* text, int length) {
  if (!text || length < 3 || !IsDigit(text[0]) || !IsDigit(text[1]) || !IsDigit(text[2])) return 0;
  return (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
}

bool SmtpReplyComplete(const char* text, int length) {
  if (!text || length < 1 || text[length - 1] != '\n') return false;
  // The last line decides: "250-" lines announce more.
  int start = length - 1;
  while (start > 0 && text[start - 1] != '\n') --start;
  return !(length - start >= 4 && IsDigit(text[start]) && IsDigit(text[start + 1]) && IsDigit(text[start + 2]) &&
           text[start + 3] == '-');
}

int ReadSmtpReply(ACC_SOCKET socket, CAccString& reply, int* error, CAccString& errorText) {
  reply.Empty();
  std::string got;
  char piece[256];
  for (;;) {
    int n = RecvSocket(socket, piece, 255, error, errorText);
    if (n < 0) return -1;
    if (n == 0) break;
    got.append(piece, static_cast<size_t>(n));
    if (got.size() > 65536) break;  // no reply is that long
    if (SmtpReplyComplete(got.data(), static_cast<int>(got.size()))) break;
  }
  reply = got.c_str();
  return SmtpReplyCode(got.data(), static_cast<int>(got.size()));
}

void EncodeMimeWord(const unsigned char* bytes, int count, CAccString& out) {
  CAccString jis;
  SjisToJis(bytes, count, jis);
  std::vector<char> b64(static_cast<size_t>(CalcSizeForBase64(jis.GetLength())) + 4, 0);
  int n = EncodeByBase64(reinterpret_cast<const unsigned char*>(static_cast<const char*>(jis)), jis.GetLength(),
                         b64.data());
  out = (std::string("=?ISO-2022-JP?B?") + std::string(b64.data(), static_cast<size_t>(n > 0 ? n : 0)) + "?=").c_str();
}

void EncodeHeaderText(const char* text, CAccString& out) {
  out.Empty();
  if (!text) return;
  std::string r;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const size_t n = std::strlen(text);
  for (size_t i = 0; i < n;) {
    if (Lead(p[i]) && i + 1 < n) {
      size_t j = i;
      while (j + 1 < n && Lead(p[j])) j += 2;
      CAccString word;
      EncodeMimeWord(p + i, static_cast<int>(j - i), word);
      r += static_cast<const char*>(word);
      i = j;
    } else {
      r += static_cast<char>(p[i++]);
    }
  }
  out = r.c_str();
}

BOOL QuoteIfSpecial(const char* text, CAccString& out) {
  out = text ? text : "";
  if (!text || !std::strpbrk(text, "()<>@,;:\\\".[]")) return FALSE;
  std::string r = "\"";
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; p[i];) {
    if (Lead(p[i]) && p[i + 1]) {
      r += static_cast<char>(p[i]);
      r += static_cast<char>(p[i + 1]);
      i += 2;
      continue;
    }
    if (p[i] == '\\' || p[i] == '"') r += '\\';
    r += static_cast<char>(p[i++]);
  }
  r += "\"";
  out = r.c_str();
  return TRUE;
}

void StuffDots(const char* body, int length, CAccString& out) {
  std::string r;
  for (int i = 0; i < length; ++i) {
    const bool lineStart = i == 0 || body[i - 1] == '\r' || body[i - 1] == '\n';
    if (lineStart && body[i] == '.') r += '.';
    r += body[i];
  }
  out = CAccString(r.data(), static_cast<int>(r.size()));
}

BOOL FindHeaderName(const CAccStringArray& pairs, const char* name) {
  for (int i = 0; i < pairs.GetSize(); i += 2)
    if (EqualNoCase(pairs.GetAt(i), name)) return TRUE;
  return FALSE;
}

int SendMailEx(CAccStringArray* recipients, const char* subject, const char* contentType, CAccStringArray* pairs,
               const char* body, int length) {
  const bool raw = !subject || !*subject || !contentType || !*contentType;
  std::string lines;
  if (body && length > 0) {
    lines = CrLf(body, length);
    body = lines.data();
    length = static_cast<int>(lines.size());
  }
  if (raw) {
    if (!body || length < 3) return 2;
    const std::string tail(body + (length >= 5 ? length - 5 : 0), body + length);
    const bool crlf = length >= 5 && tail == "\r\n.\r\n";
    const bool lf = length >= 3 && std::memcmp(body + length - 3, "\n.\n", 3) == 0;
    if (!crlf && !lf) return 2;
    if (!RawBodyIsOneMessage(body, length)) return 2;
  } else if (!body || length <= 0) {
    body = "";
    length = 0;
  }
  if (!recipients || recipients->GetSize() == 0) return 2;
  CAccStringArray own;
  CAccStringArray& headers = pairs ? *pairs : own;
  for (int i = 0; i < recipients->GetSize(); ++i) {
    std::string r = recipients->GetAt(i) ? recipients->GetAt(i) : "";
    size_t q = r.find('?');
    if (q == std::string::npos) continue;
    std::string items = r.substr(q + 1);
    recipients->SetAt(i, r.substr(0, q).c_str());
    size_t at = 0;
    while (at <= items.size()) {
      size_t amp = items.find('&', at);
      std::string item = items.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
      size_t eq = item.find('=');
      if (eq != std::string::npos) {
        headers.Add(item.substr(0, eq).c_str());
        headers.Add(item.substr(eq + 1).c_str());
      }
      if (amp == std::string::npos) break;
      at = amp + 1;
    }
  }
  if (headers.GetSize() % 2) return 2;
  // Every text that reaches a command or a header line is one line.
  for (int i = 0; i < recipients->GetSize(); ++i)
    if (!LineSafe(recipients->GetAt(i))) return 2;
  for (int i = 1; i < headers.GetSize(); i += 2)
    if (!LineSafe(headers.GetAt(i))) return 2;
  if (!LineSafe(subject) || !LineSafe(contentType)) return 2;

  CAccString address;
  if (!RegLoadMailAddress(address) || address.IsEmpty() || !std::strchr(address, '@') ||
      HasHigh(address, static_cast<size_t>(address.GetLength())) || !LineSafe(address))
    return 3;
  const std::string addr(address);
  const std::string domain = addr.substr(addr.find('@') + 1);
  CAccString name, display;
  bool named = RegLoadMailName(name) && !name.IsEmpty() && LineSafe(name);
  if (named) {
    CAccString encoded;
    if (HasHigh(name, static_cast<size_t>(name.GetLength()))) {
      EncodeHeaderText(name, encoded);
    } else {
      encoded = name;
    }
    QuoteIfSpecial(encoded, display);
  }
  CAccString server;
  int port = 0;
  GetSmtpServerAndPort(server, &port);
  if (server.IsEmpty()) {
    if (!RegLoadSmtpServer(server) || server.IsEmpty()) return 5;
    port = static_cast<int>(RegLoadSmtpPort());
  }
  int dial = ConnectDialupIfNeeded(0);
  if (dial == 1) return 6;
  if (dial != 0) return 10;
  ACC_SOCKET s = INVALID_SOCKET;
  int error = 0;
  CAccString errorText;
  if (!ConnectSocket(server, port, &s, &error, errorText)) return 1;
  auto close = [&] { CloseSocket(s, &error, errorText); };
  int code = Reply(s);
  if (code != 220) {
    close();
    return code < 0 ? 1 : 10;
  }
  if (!Send(s, "HELO " + HeloName() + "\r\n")) {
    close();
    return 1;
  }
  code = Reply(s);
  if (code != 250) {
    close();
    return code < 0 ? 1 : 10;
  }
  int result = 0;
  auto failed = [&](int c) { return c < 0 ? 1 : 10; };
  do {
    if (!Send(s, "MAIL FROM:<" + addr + ">\r\n")) {
      result = 1;
      break;
    }
    code = Reply(s);
    if (code != 250) {
      result = failed(code);
      break;
    }
    for (int i = 0; i < recipients->GetSize();) {
      const std::string r = recipients->GetAt(i) ? recipients->GetAt(i) : "";
      bool accepted = false;
      if (!r.empty() && Send(s, "RCPT TO:<" + r + ">\r\n")) {
        code = Reply(s);
        if (code < 0) {
          result = 1;
          break;
        }
        accepted = code == 250 || code == 251;
      }
      if (accepted) {
        ++i;
      } else {
        recipients->RemoveAt(i);
      }
    }
    if (result) break;
    if (recipients->GetSize() == 0) {
      result = SENDMAIL_ALL_REFUSED;
      break;
    }
    if (!Send(s, "DATA\r\n")) {
      result = 1;
      break;
    }
    code = Reply(s);
    if (code != 354) {
      result = failed(code);
      break;
    }
    std::string message;
    if (raw) {
      message.assign(body, static_cast<size_t>(length));
    } else {
      CAccStringArray clean;
      for (int i = 0; i + 1 < headers.GetSize(); i += 2) {
        std::string n = Cleaned(headers.GetAt(i));
        if (n.empty()) continue;
        clean.Add(n.c_str());
        clean.Add(headers.GetAt(i + 1) ? headers.GetAt(i + 1) : "");
      }
      if (!FindHeaderName(clean, "Subject")) message += "Subject: " + Encoded(subject) + "\r\n";
      std::time_t now = std::time(nullptr);
      std::tm t{};
      const bool haveTime = localtime_r(&now, &t) != nullptr;
      if (haveTime) {
        static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        tzset();
        const long bias = timezone / 60;  // minutes west of UTC in standard time
        const long magnitude = bias < 0 ? -bias : bias;
        char line[96];
        std::snprintf(line, sizeof line, "Date: %s, %d %s %d %02d:%02d:%02d %s%02ld%02ld\r\n", kDays[t.tm_wday],
                      t.tm_mday, kMonths[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec,
                      bias > 0 ? "-" : "+", magnitude / 60, magnitude % 60);
        message += line;
      }
      if (named)
        message += "From: " + std::string(display) + " <" + addr + ">\r\n";
      else
        message += "From: " + addr + "\r\n";
      message += "To: ";
      for (int i = 0; i < recipients->GetSize(); ++i) {
        if (i) message += ",\r\n\t";
        message += recipients->GetAt(i);
      }
      message += "\r\n";
      {
        char line[160];
        const int seconds = haveTime ? t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec : 0;
        std::snprintf(line, sizeof line, "Message-ID: <%02d%02d%02d%05d.AA%05u@%.80s>\r\n",
                      haveTime ? t.tm_year % 100 : 0, haveTime ? t.tm_mon + 1 : 0, haveTime ? t.tm_mday : 0, seconds,
                      static_cast<unsigned>(GetTickCount() % 100000), domain.c_str());
        message += line;
      }
      if (!FindHeaderName(clean, "Mime-Version")) message += "Mime-Version: 1.0\r\n";
      const bool high = HasHigh(body, static_cast<size_t>(length));
      if (!FindHeaderName(clean, "Content-Type"))
        message += "Content-Type: " + std::string(contentType) +
                   (high ? "; charset=ISO-2022-JP\r\n" : "; charset=US-ASCII\r\n") +
                   "Content-Transfer-Encoding: 7bit\r\n";
      for (int i = 0; i + 1 < clean.GetSize(); i += 2) {
        const char* n = clean.GetAt(i);
        if (EqualNoCase(n, "To") || EqualNoCase(n, "Date") || EqualNoCase(n, "From") || EqualNoCase(n, "Message-ID"))
          continue;
        message += Encoded(n) + ": " + Encoded(clean.GetAt(i + 1)) + "\r\n";
      }
      message += "\r\n";
      CAccString stuffed;
      StuffDots(body, length, stuffed);
      std::string text(static_cast<const char*>(stuffed), static_cast<size_t>(stuffed.GetLength()));
      // A body that ends its last line (or is empty, after the header block's blank line) needs
      // only the "." line: another CR LF would add an empty line to the mail.
      const bool lineEnded = text.empty() || (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0);
      text += lineEnded ? ".\r\n" : "\r\n.\r\n";
      if (high) {
        CAccString jis;
        SjisToJis(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()), jis);
        text.assign(static_cast<const char*>(jis), static_cast<size_t>(jis.GetLength()));
      }
      message += text;
    }
    if (!Send(s, message)) {
      result = 1;
      break;
    }
    code = Reply(s);
    if (code != 250) result = failed(code);
  } while (false);
  if (Send(s, "QUIT\r\n")) {
    code = Reply(s);
    if (code != 221 && result == 0) result = 11;
  } else if (result == 0) {
    result = 11;
  }
  close();
  return result;
}

int SendMail(CAccStringArray* recipients, const char* subject, const char* contentType, const char* body, int length) {
  CAccStringArray pairs;
  return SendMailEx(recipients, subject, contentType, &pairs, body, length);
}

int SendMailByFormTagEx(CAccStringArray* recipients, const char* subject, const char* contentType,
                        CAccStringArray* pairs, const char* body, int length) {
  if (RegLoadSendMailWarning() && !IsSilentMode()) {
    EnterAccessPanel();
    int (*runner)() = WarningRunner();
    INT_PTR r = runner ? runner()
                : AccessDeskResources()
                    ? DialogBoxParamA(accessdesk::detail::OwnModule(), MAKEINTRESOURCEA(132), GetMainFrameWnd(),
                                      WarningProc, 0)
                    : -1;
    LeaveAccessPanel();
    if (r == IDCANCEL) return 0;
    if (r != IDOK) return 10;
  }
  return SendMailEx(recipients, subject, contentType, pairs, body, length);
}

int SendMailByFormTag(CAccStringArray* recipients, const char* subject, const char* contentType, const char* body,
                      int length) {
  CAccStringArray pairs;
  return SendMailByFormTagEx(recipients, subject, contentType, &pairs, body, length);
}
