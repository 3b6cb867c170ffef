// The SMTP client: commands, reply classes and their texts, the account lock and the sends.
#include "mailwire/smtp.h"

#include <unistd.h>

#include <string>

#include "mailwire/digest.h"
#include "mailwire/libutil.h"
#include "mailwire/mailreply.h"
#include "mailwire/tokenizer.h"
#include "win32/owned.h"

IMPLEMENT_DYNCREATE(CSmtp, CPLSocket)

namespace {

struct ReplyText {
  int code;
  UINT id;
};
constexpr ReplyText kSpecific[] = {
    {211, 12001}, {214, 12002}, {220, 12003}, {221, 12004}, {250, 12005}, {251, 12006}, {252, 12007}, {354, 13001},
    {421, 14001}, {450, 14002}, {451, 14003}, {452, 14004}, {500, 15001}, {501, 15002}, {502, 15003}, {503, 15004},
    {504, 15005}, {550, 15006}, {551, 15007}, {552, 15008}, {553, 15009}, {554, 15010},
};

// The catch-all text of a reply class, with its built-in copy for a table that lacks it.
CString ClassText(UINT id, LPCSTR builtIn, int code) {
  CString format;
  LoadLibraryString(id, format);
  if (format.IsEmpty()) format = builtIn;
  CString text;
  text.Format(static_cast<LPCSTR>(format), code);
  return text;
}

DWORD HeloFromSenderSetting() {
  pel::win32::UniqueKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Pellucrane\\mailwire", 0, KEY_READ, key.put()) != ERROR_SUCCESS) return 0;
  DWORD value = 0, type = 0, size = sizeof value;
  if (RegQueryValueExA(key.get(), "HeloFromSender", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD)
    value = 0;
  return value;
}

// The bare addresses of a list, appended; their number.
int AppendAddresses(const CString& list, CStringArray& out) {
  CMailTokenizer tokenizer;
  CStringArray found;
  tokenizer.GetAddresses(list, found);
  out.Append(found);
  return static_cast<int>(found.GetSize());
}

CString Addresses(const CString& list, CStringArray& out) {
  out.RemoveAll();
  AppendAddresses(list, out);
  return out.GetSize() ? out[0] : CString();
}

// The reply class of a code and its text; 1 for the codes that mean go on.
int ReplyClass(int code, CString& text) {
  for (const ReplyText& r : kSpecific)
    if (r.code == code) {
      text.Empty();
      LoadLibraryString(r.id, text);
      return code < 400 && code >= 200;
    }
  if (code < 200) return text = ClassText(11000, "サーバがサポートされていないエラーを返しました。%d", code), 0;
  if (code < 300) return text = ClassText(12000, "サーバMTAの動作が完了しました。%d", code), 1;
  if (code < 400) return text = ClassText(13000, "追加情報があります。%d", code), 1;
  if (code < 500)
    return text = ClassText(14000, "サーバが要求を実現できませんでした。\nしばらくして再度実行してください。 %d", code),
           0;
  return text = ClassText(15000, "サーバが要求を実現できませんでした。%d", code), 0;
}

}  // namespace

CSmtp::CSmtp(CWnd* owner) : CPLSocket(0), m_pOwnerWnd(owner) {}

CSmtp::~CSmtp() { UnlockAccount(); }

// ---- replies and their texts

bool CSmtp::Accepted(int code) {
  CString text;
  if (code == 0) return true;
  if (code < 100 || code >= 600) return code == WSAEWOULDBLOCK;
  return ReplyClass(code, text) != 0;
}

BOOL CSmtp::GetErrorMessage(int code, CString& text) {
  if (code == 0) {
    text.Empty();
    return 1;
  }
  if (code < 100 || code >= 600) return CPLSocket::GetErrorMessage(code, text);
  return ReplyClass(code, text);
}

BOOL CSmtp::CheckReply(const CString& reply) {
  std::string line;
  int code = mailreply::SmtpFirstRefused(
      reply.str(), [](int c) { return Accepted(c); }, &line);
  if (code == 0) return TRUE;
  CString text{std::string_view(line)};
  SetErrorCode(code, &text);
  return FALSE;
}

BOOL CSmtp::Exchange(const CString& command, CString& reply, int sendProgress, int sendTotal) {
  return ExchangeReply(command, reply, sendProgress, sendTotal, mailreply::SmtpReplyComplete) && CheckReply(reply);
}

// ---- the account lock

CString CSmtp::BuildLockName(const CString& server) { return "ZEVADAR_Mutex_Smtp_" + Md5Hex(server); }

BOOL CSmtp::LockAccount(const CString& server) {
  if (m_pAccountLock) return TRUE;
  return TakeAccountLock(BuildLockName(server), &m_pAccountMutex, &m_pAccountLock);
}

BOOL CSmtp::UnlockAccount() {
  ReleaseAccountLock(&m_pAccountMutex, &m_pAccountLock);
  return TRUE;
}

// ---- commands

BOOL CSmtp::Connect(const CString& server, int port) {
  m_outOfStep = true;  // until the greeting was read
  if (!ExecCreate() || !ExecConnect(server, port)) return FALSE;
  SetReceiveMode(1);
  CString reply;
  return Exchange(CString(), reply);
}

CString CSmtp::HeloName(const CString& sender) {
  if (HeloFromSenderSetting() == 1) {
    int at = sender.Find('@');
    return at < 0 ? sender : sender.Left(at);
  }
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return "localhost";
  return host;
}

BOOL CSmtp::SendHelo(const CString& address) {
  CString name = HeloName(address);
  if (Unsafe(name)) return SetErrorCode(kMailErrorNoFrom), FALSE;
  CString reply;
  return Exchange("HELO " + name + "\r\n", reply);
}

BOOL CSmtp::SendMailFrom(const CString& address) {
  if (Unsafe(address)) return SetErrorCode(kMailErrorNoFrom), FALSE;
  CString reply;
  return Exchange("MAIL FROM:<" + address + ">\r\n", reply);
}

BOOL CSmtp::SendRcptTo(const CString& address) {
  if (Unsafe(address)) return SetErrorCode(kMailErrorNoTo), FALSE;
  CString reply;
  return Exchange("RCPT TO:<" + address + ">\r\n", reply);
}

BOOL CSmtp::SendData(const CString& text, int length, int sendProgress) {
  CString reply;
  if (!Exchange("DATA\r\n", reply)) return FALSE;
  return Exchange(length < text.GetLength() ? text.Left(length) : text, reply, sendProgress == 1 ? 1 : 0, length);
}

BOOL CSmtp::SendNoop() {
  CString reply;
  return Exchange("NOOP\r\n", reply);
}

BOOL CSmtp::SendRset() {
  CString reply;
  return Exchange("RSET\r\n", reply);
}

BOOL CSmtp::SendQuit() {
  CString reply;
  return Exchange("QUIT\r\n", reply);
}

BOOL CSmtp::SendHelp(CString& text) { return Exchange("HELP\r\n", text); }

BOOL CSmtp::QuitKeepingError() {
  return CPLSocket::QuitKeepingError([this] { return SendQuit(); });
}

// ---- the text DATA carries

CString CSmtp::StuffAndEnd(const CString& text, bool built) {
  std::string s = mailreply::DotStuff(text.str(), !built);
  s += s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0 ? ".\r\n" : "\r\n.\r\n";
  return CString(std::string_view(s));
}

CString CSmtp::DataText(const CMailText& mail, int toCount, int ccCount, int bccCount) {
  CString text;
  CStringArray remove, names, values;
  remove.Add("Bcc");
  CString bcc;
  if (toCount + ccCount > 0 || bccCount == 0) {
    if (mail.FindD("Bcc", bcc))
      mail.UpdateHeader(remove, names, values, text);
    else
      text = mail.GetBufferE();
  } else {
    remove.Add("Cc");
    names.Add("Cc");
    values.Add("recipient list not shown: ;");
    mail.UpdateHeader(remove, names, values, text);
  }
  return StuffAndEnd(text, mail.GetTextState() == 2);
}

// ---- sessions

BOOL CSmtp::Report(int total, int count) {
  if (!GetCallBackProc()) return TRUE;
  CArgumentMap arguments, result;
  arguments.RemoveAll();
  result.RemoveAll();
  arguments.AddInt("Send_iTotalCount", total);
  arguments.AddInt("Send_iCount", count);
  return GetCallBackProc()(GetCallBackParam(), &arguments, &result) != 0;
}

CSmtpSession* CSmtp::ExecOpenServer(const CString& server, int port, int totalCount) {
  CSmtpSession* session = new (std::nothrow) CSmtpSession;
  if (!session) {
    SetErrorCode(kMailErrorMemory);
    return nullptr;
  }
  session->totalCount = totalCount;
  session->server = server;
  session->port = port;
  if (!LockAccount(server)) {
    delete session;
    return nullptr;
  }
  if (!Report(totalCount, 0)) {
    ExecForceCancel();
    ExecCloseServer(session);
    return nullptr;
  }
  return session;
}

BOOL CSmtp::ExecSendMail(CSmtpSession* session, CMailText* mail, int sequence, int totalCount) {
  if (!session || !mail) return 0;
  CPtrList security;
  mail->GetSecurityList(security);
  // Code 0 is the plain form of the build.
  bool secure = false;
  for (POSITION p = security.GetHeadPosition(); p;)
    if (reinterpret_cast<intptr_t>(security.GetNext(p)) != 0) secure = true;
  return secure ? SendSecureMail(session, mail, sequence, totalCount)
                : SendPlainMail(session, mail, sequence, totalCount);
}

namespace {

// Sender and recipients of a message: the first From address, then To, Cc and Bcc in order.
struct Envelope {
  CString sender;
  CStringArray recipients;
  int to = 0, cc = 0, bcc = 0;

  // 0, or the error of a message without a sender or without a recipient.
  int Read(const CMailText& mail) {
    CStringArray from, values;
    mail.FindEArray("From", values);
    for (INT_PTR i = 0; i < values.GetSize(); ++i) AppendAddresses(values[i], from);
    sender = from.GetSize() ? from[0] : CString();
    recipients.RemoveAll();
    int* counts[] = {&to, &cc, &bcc};
    const char* names[] = {"To", "Cc", "Bcc"};
    for (int k = 0; k < 3; ++k) {
      *counts[k] = 0;
      mail.FindEArray(names[k], values);
      for (INT_PTR i = 0; i < values.GetSize(); ++i) *counts[k] += AppendAddresses(values[i], recipients);
    }
    if (sender.IsEmpty()) return kMailErrorNoFrom;
    return recipients.IsEmpty() ? kMailErrorNoRecipient : 0;
  }
};

// The message's place in the session, and the session's total when the caller gives one.
void CountIn(CSmtpSession& session, int sequence, int totalCount) {
  session.sentCount = sequence == -1 ? session.sentCount + 1 : sequence;
  if (totalCount != -1) session.totalCount = totalCount;
}

}  // namespace

BOOL CSmtp::SendPlainMail(CSmtpSession* session, CMailText* mail, int sequence, int totalCount) {
  Envelope envelope;
  if (int refused = envelope.Read(*mail)) return SetErrorCode(refused), FALSE;
  CountIn(*session, sequence, totalCount);
  if (!Report(session->totalCount, session->sentCount)) {
    ExecForceCancel();
    ExecClose();
    return FALSE;
  }
  if (Connect(session->server, session->port) && SendHelo(envelope.sender) && SendMailFrom(envelope.sender)) {
    bool all = true;
    for (INT_PTR i = 0; i < envelope.recipients.GetSize() && all; ++i)
      if (!envelope.recipients[i].IsEmpty()) all = SendRcptTo(envelope.recipients[i]) != 0;
    if (all) {
      CString text = DataText(*mail, envelope.to, envelope.cc, envelope.bcc);
      SendData(text, text.GetLength(), 1);
    }
  }
  QuitKeepingError();
  ExecClose();
  return GetLastError() == 0;
}

BOOL CSmtp::SendSecureMail(CSmtpSession* session, CMailText* mail, int sequence, int totalCount) {
  Envelope envelope;
  if (int refused = envelope.Read(*mail)) return SetErrorCode(refused), FALSE;
  CountIn(*session, sequence, totalCount);
  if (!Report(session->totalCount, session->sentCount)) return ExecForceCancel(), FALSE;
  for (INT_PTR i = 0; i < envelope.recipients.GetSize(); ++i) {
    bool ok = Connect(session->server, session->port) && SendHelo(envelope.sender) && SendMailFrom(envelope.sender) &&
              (envelope.recipients[i].IsEmpty() || SendRcptTo(envelope.recipients[i]));
    // The security provider builds no secured message, so none is ever sent.
    ok = ok && mail->BuildSecureMailText() != 0;
    QuitKeepingError();
    ExecClose();
    if (!ok) return FALSE;
  }
  return GetLastError() == 0;
}

BOOL CSmtp::ExecCloseServer(CSmtpSession* session) {
  if (!session) return 0;
  UnlockAccount();
  delete session;
  return 1;
}

BOOL CSmtp::ExecSendMailSV(const CString& server, int port, const CString& senders, const CString& recipients,
                           const CString& text) {
  CStringArray from, to;
  CString sender = Addresses(senders, from);
  Addresses(recipients, to);
  if (sender.IsEmpty()) return SetErrorCode(kMailErrorNoFrom), FALSE;
  if (to.IsEmpty()) return SetErrorCode(kMailErrorNoTo), FALSE;
  if (!LockAccount(server)) return FALSE;
  if (Connect(server, port)) {
    auto report = [&](int count) {
      if (Report(1, count)) return true;
      ExecForceCancel();
      return false;
    };
    bool go = report(0) && SendHelo(sender) && report(1) && SendMailFrom(sender);
    for (INT_PTR i = 0; go && i < to.GetSize(); ++i)
      if (!to[i].IsEmpty()) go = SendRcptTo(to[i]) != 0;
    if (go && !IsForceCanceled()) {
      CString data = StuffAndEnd(text, false);
      SendData(data, data.GetLength(), 1);
    }
  }
  QuitKeepingError();
  ExecClose();
  UnlockAccount();
  return GetLastError() == 0;
}
