// Forms whose action is a mailto: address: the mail is composed from the address, the
// request's header pairs and the form data, confirmed by the user and handed to the access
// manager's mail sender.
#include <strings.h>

#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "accessdesk/accstring.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmrequest.h"
#include "pagepane/htmshared.h"
#include "user/dialogs.h"
#include "user/user.h"

namespace {

constexpr char kDefaultSubject[] = "from Lookwell";

// A page chooses these texts: a CR, an LF or another control byte would let it write header
// lines (or SMTP commands) of its own.
std::string Clean(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) out += c;
  }
  return out;
}

struct MailtoParts {
  std::vector<std::string> recipients;
  std::vector<std::string> pairs;  // query items, in order
  bool subjectGiven = false;
  std::string subject;
};

// Everything after the first colon: addresses up to "?", then the query.
MailtoParts Split(const std::string& text) {
  MailtoParts m;
  const size_t colon = text.find(':');
  const std::string s = colon == std::string::npos ? text : text.substr(colon + 1);
  std::string query;
  bool haveQuery = false;
  size_t pos = 0;
  while (pos < s.size()) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == ',')) ++pos;
    if (pos >= s.size()) break;
    if (s[pos] == '?') {
      query = s.substr(pos + 1);
      haveQuery = true;
      break;
    }
    const size_t end = s.find_first_of(" ,?", pos);
    const std::string address = Clean(s.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (!address.empty()) m.recipients.push_back(address);
    if (end == std::string::npos) break;
    if (s[end] == '?') {
      query = s.substr(end + 1);
      haveQuery = true;
      break;
    }
    pos = end + 1;
  }
  if (!haveQuery) return m;
  size_t at = 0;
  for (;;) {
    const size_t amp = query.find('&', at);
    const std::string item = query.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
    const size_t eq = item.find('=');
    if (eq != std::string::npos && eq > 0) {
      const std::string name = Clean(item.substr(0, eq)), value = Clean(item.substr(eq + 1));
      if (!name.empty()) {
        if (strcasecmp(name.c_str(), "Subject") == 0 && !m.subjectGiven) {
          m.subjectGiven = true;
          m.subject = value;
        }
        m.pairs.push_back(name);
        m.pairs.push_back(value);
      }
    }
    if (amp == std::string::npos) break;
    at = amp + 1;
  }
  return m;
}

std::string JoinedRecipients(const std::vector<std::string>& recipients) {
  std::string to;
  for (size_t i = 0; i < recipients.size(); ++i) {
    if (i) to += ", ";
    to += recipients[i];
  }
  return to;
}

bool IsPost(const HtmLinkRequest& r) {
  return strncasecmp(r.url.c_str(), "mailto:", 7) == 0 && (r.flags & kHtmRequestForm) && r.method == 1;
}

}  // namespace

void HtmMailtoParts(const char* url, std::vector<std::string>& recipients, std::vector<std::string>& pairs,
                    std::string* subject) {
  MailtoParts m = Split(url ? url : "");
  recipients = std::move(m.recipients);
  pairs = std::move(m.pairs);
  if (subject) *subject = m.subjectGiven ? m.subject : kDefaultSubject;
}

void ParseMailtoURL(std::string& url, CAccStringArray& recipients, std::string& headers) {
  recipients.RemoveAll();
  MailtoParts m = Split(url);
  const size_t colon = url.find(':');
  if (colon != std::string::npos) url.erase(0, colon + 1);
  for (const std::string& r : m.recipients) recipients.Add(r.c_str());
  for (size_t i = 0; i + 1 < m.pairs.size(); i += 2) headers += m.pairs[i] + ": " + m.pairs[i + 1] + "\r\n";
  if (m.recipients.empty()) return;
  headers += "To: " + JoinedRecipients(m.recipients) + "\r\n";
  if (!m.subjectGiven) headers.append("Subject: ").append(kDefaultSubject).append("\r\n");
}

std::string HtmMailText(const HtmLinkRequest& request) {
  std::string url = request.url;
  CAccStringArray recipients;
  std::string text;
  ParseMailtoURL(url, recipients, text);
  if (request.headers.size() % 2 == 0)
    for (size_t i = 0; i < request.headers.size(); i += 2)
      text += Clean(request.headers[i]) + ": " + Clean(request.headers[i + 1]) + "\r\n";
  text += "\r\n";
  return text + request.post;
}

const char* HtmMailResultText(int result, bool* box) {
  bool b = true;
  const char* text = nullptr;
  switch (result) {
    case 0:
      b = false, text = "メール送信完了";
      break;
    case 1:
      text = "通信のエラーが発生しました";
      break;
    case 2:
      text = "送信情報が足りません";
      break;
    case 3:
      text = "メールアドレスの設定が不正です";
      break;
    case SENDMAIL_ALL_REFUSED:
      text = "すべての宛先がメールサーバに拒否されました";
      break;
    case 5:
      text = "SMTPサーバの設定がされていません";
      break;
    case 6:
      b = false, text = "メール送信中止";
      break;
    case 10:
      text = "メールサーバの応答が不正です";
      break;
    case 11:
      b = false, text = "メールは送信されましたが、メールサーバの終了応答がありません";
      break;
    default:
      text = "メールを送信できませんでした";
      break;
  }
  if (box) *box = b;
  return text;
}

std::function<bool(const std::string&)>& HtmMailStandIns::Confirm() {
  static std::function<bool(const std::string&)> f;
  return f;
}

std::function<void(const char*)>& HtmMailStandIns::Report() {
  static std::function<void(const char*)> f;
  return f;
}

namespace {

// The user agrees to every mail a page sends in their name: where the access manager's warning
// is switched off, the control asks itself. (A program that silenced the access manager has
// chosen to answer its questions itself.)
bool UserAgrees(CHtmFrameWnd* frame, const std::vector<std::string>& recipients) {
  if (RegLoadSendMailWarning()) return true;  // the access manager asks
  const std::string to = JoinedRecipients(recipients);
  if (auto& confirm = HtmMailStandIns::Confirm()) return confirm(to);
  const std::string text = "このページは、あなたの名前で次の宛先にメールを送信します。\n\n" + to + "\n\n送信しますか?";
  return MessageBoxA(frame ? frame->GetSafeHwnd() : nullptr, text.c_str(), "警告", MB_OKCANCEL | MB_ICONEXCLAMATION) ==
         IDOK;
}

void Show(CHtmFrameWnd* frame, int result) {
  bool box = false;
  const char* text = HtmMailResultText(result, &box);
  if (!box) {
    HtmSetContainerStatus(frame->m_pControl, text);
  } else if (auto& report = HtmMailStandIns::Report()) {
    report(text);
  } else {
    MessageBoxA(frame->GetSafeHwnd(), text, "", MB_OK);
  }
}

// Container command 1007: the host's mail server, when it names one.
void AskHostForServer(CRURUrizareCtrl* control) {
  if (!control->QueryContainerCmd(1007)) return;
  HtmServerNameBuffer name{};
  LONG port = 25;
  const LONG hName = HtmLiveHandle(&name), hPort = HtmLiveHandle(&port);
  control->FireExecContainerCmd(1007, hName, hPort);
  HtmDropHandle(hName);
  HtmDropHandle(hPort);
  name.text[sizeof name.text - 1] = 0;
  const std::string server = Clean(name.text);
  if (!server.empty() && port > 0 && port < 65536) SetSmtpServerAndPort(server.c_str(), static_cast<int>(port));
}

}  // namespace

int SendMailForm(CHtmFrameWnd* frame, const HtmLinkRequest& request) {
  if (!frame || !frame->m_pControl || !IsPost(request)) return 0;
  frame->m_node.m_loadList.AbortAll(1);
  MailtoParts m = Split(request.url);
  // The subject and the form's content type go as the sender's own arguments; every other item
  // as a header pair.
  std::string contentType = "application/x-www-form-urlencoded";
  CAccStringArray pairs;
  for (size_t i = 0; i + 1 < m.pairs.size(); i += 2) {
    if (strcasecmp(m.pairs[i].c_str(), "Subject") == 0) continue;
    pairs.Add(m.pairs[i].c_str());
    pairs.Add(m.pairs[i + 1].c_str());
  }
  if (request.headers.size() % 2 == 0)
    for (size_t i = 0; i < request.headers.size(); i += 2) {
      const std::string name = Clean(request.headers[i]), value = Clean(request.headers[i + 1]);
      if (name.empty()) continue;
      if (strcasecmp(name.c_str(), "Content-Type") == 0) {
        if (!value.empty()) contentType = value;
        continue;
      }
      pairs.Add(name.c_str());
      pairs.Add(value.c_str());
    }
  if (!UserAgrees(frame, m.recipients)) {
    Show(frame, 6);
    return 0;
  }
  AskHostForServer(frame->m_pControl);
  CAccStringArray recipients;
  for (const std::string& r : m.recipients) recipients.Add(r.c_str());
  const std::string subject = m.subjectGiven && !m.subject.empty() ? m.subject : kDefaultSubject;
  const int result = SendMailByFormTagEx(&recipients, subject.c_str(), contentType.c_str(), &pairs,
                                         request.post.data(), static_cast<int>(request.post.size()));
  Show(frame, result);
  return 0;
}
