// The POP3 client's commands, replies, account lock and password dialog.
#include "mailwire/pop3.h"

#include <algorithm>
#include <string>
#include <vector>

#include "mailwire/dataope.h"
#include "mailwire/digest.h"
#include "mailwire/libutil.h"
#include "mailwire/mailreply.h"

// Speaks POP3 over the base socket: Connect reads the greeting, a login follows, then the mailbox
// commands, and SendQuit ends the session. One-line answers run through Exchange, and answers
// closed by a line with a single dot through ExchangeMulti; both turn a refusal into
// kMailErrorServer with the server's text, which the logins use to tell a refusal from a broken
// connection. Both depend on receive mode 1, which Connect sets, and keep m_outOfStep up to date
// for QuitKeepingError. An account lock, counted per object, keeps sessions for the same server
// and user apart.
IMPLEMENT_DYNCREATE(CPop3, CPLSocket)

namespace {

CString Command(LPCSTR format, int number) {
  CString c;
  c.Format(format, number);
  return c;
}

}  // namespace

CPop3::CPop3(CWnd* owner)
    : CPLSocket(static_cast<int>(reinterpret_cast<INT_PTR>(owner ? owner->GetSafeHwnd() : nullptr))),
      m_pOwnerWnd(owner) {}

// Gives back each nested lock, so an object destroyed in mid-session does not keep the account
// locked.
CPop3::~CPop3() {
  while (m_lockDepth > 0) UnlockAccount();
}

// ---- the account lock

CString CPop3::BuildLockName(const CString& server, const CString& user) {
  CString name;
  // The same server and user text give the same name, which is what makes separate sessions meet
  // on one mutex. Changing the format would split them.
  name.Format("ZEVADAR_Mutex_Pop3_%s_%s", static_cast<LPCSTR>(Md5Hex(server)), static_cast<LPCSTR>(Md5Hex(user)));
  return name;
}

BOOL CPop3::LockAccount(const CString& server, const CString& user) {
  // The sessions that lock and then run the shared opening lock twice on one thread: the
  // second lock only counts, and the last unlock releases.
  if (m_pAccountLock) {
    // Server and user are not compared here: an object holds the lock of one account, and further
    // calls are taken to mean the same one.
    ++m_lockDepth;
    return TRUE;
  }
  if (!TakeAccountLock(BuildLockName(server, user), &m_pAccountMutex, &m_pAccountLock)) return FALSE;
  m_lockDepth = 1;
  return TRUE;
}

void CPop3::UnlockAccount() {
  // Depth 0 takes the path below as well, which does nothing when no lock is held.
  if (m_lockDepth > 1) {
    --m_lockDepth;
    return;
  }
  ReleaseAccountLock(&m_pAccountMutex, &m_pAccountLock);
  m_lockDepth = 0;
}

// ---- exchanges

BOOL CPop3::CheckReply(const CString& reply) {
  std::string rest;
  if (mailreply::Pop3Accepted(reply.str(), &rest)) return TRUE;
  CString text{std::string_view(rest)};
  SetErrorCode(kMailErrorServer, &text);
  return FALSE;
}

// CheckReply runs just for a reply that was read whole, so a transport error keeps its own code. A
// refused reply is still handed to the caller, and the logins use it as their error text.
BOOL CPop3::Exchange(const CString& command, CString& reply) {
  return ExchangeReply(command, reply, 0, 0, mailreply::Pop3LineComplete) && CheckReply(reply);
}

// Works in two stages: the status line decides whether a body follows at all, then pieces are
// added until the closing dot line. The body is returned with that line still in it.
BOOL CPop3::ExchangeMulti(const CString& command, CString& body, bool retr, int expected) {
  body.Empty();
  m_outOfStep = true;
  std::string all;
  CString piece;
  if (retr) SetReceivedBytes(0);
  if (!ExecSendReceive(command, piece, 0, 0, 0, 0)) return FALSE;
  all = piece.str();
  if (retr) all.reserve(static_cast<size_t>(expected > 0 ? expected : 0) + 16384);
  size_t lf;
  while ((lf = all.find('\n')) == std::string::npos) {
    if (piece.IsEmpty() && IsEndOfStream()) return SetErrorCode(WSAECONNRESET), FALSE;
    if (!ExecSendReceive(CString(), piece, 0, 0, 0, 0)) return FALSE;
    all += piece.str();
  }
  if (!CheckReply(CString(std::string_view(all).substr(0, lf)))) {
    // A refusal has no body, so the sides are in step unless bytes follow its line. For "-ERR
    // no\r\n" lf is 8 and the size 9, and nothing is left over.
    m_outOfStep = all.size() > lf + 1;
    return FALSE;
  }
  const size_t start = lf + 1;
  // Body bytes that came along with the status line were read with progress off and not counted,
  // so the count starts from them.
  if (retr) SetReceivedBytes(static_cast<int>(all.size() - start));
  // Looks at the end of all collected text, so a terminator split over two pieces is still found.
  // An empty body is just ".\r\n"; otherwise the dot must follow a line break. A dot within the
  // message text does not match, since POP3 servers double a dot that begins a line.
  auto complete = [&] {
    size_t n = all.size() - start;
    if (n == 3) return all.compare(start, 3, ".\r\n") == 0;
    return n > 4 && all.compare(all.size() - 5, 5, "\r\n.\r\n") == 0;
  };
  while (!complete()) {
    if (piece.IsEmpty() && IsEndOfStream()) return SetErrorCode(WSAECONNRESET), FALSE;
    if (!ExecSendReceive(CString(), piece, 0, 0, retr ? 1 : 0, retr ? expected : 0)) return FALSE;
    if (all.size() + static_cast<size_t>(piece.GetLength()) > all.capacity())
      all.reserve(all.size() + piece.GetLength() + 16384);
    all += piece.str();
  }
  m_outOfStep = false;
  body = CString(std::string_view(all).substr(start));
  return TRUE;
}

// ---- commands

BOOL CPop3::Connect(const CString& server, int port, CString& greeting) {
  greeting.Empty();
  // Nothing is in step with the server before its greeting was read.
  m_outOfStep = true;
  if (!ExecCreate()) return FALSE;
  if (!ExecConnect(server, port)) return FALSE;
  // Has to follow ExecCreate, whose reset puts the mode back to 0; in that mode the greeting read
  // would last until the server closes.
  SetReceiveMode(1);
  // A POP3 server greets with "+OK"; a peer whose first bytes say otherwise (another
  // protocol's banner) is no POP3 server, and is not waited on for a line it may never end.
  auto isOk = [](const std::string& t) {
    // Setting bit 0x20 folds the case: 'O' is 0x4F and becomes 0x6F, 'o'.
    return t.size() >= 3 && t[0] == '+' && (t[1] | 0x20) == 'o' && (t[2] | 0x20) == 'k';
  };
  CString piece;
  if (!ExecSendReceive(CString(), piece, 0, 0, 0, 0)) return FALSE;
  std::string all = piece.str();
  // Reads on while the line is unfinished, up to 4096 bytes, and stops early once three bytes are
  // there that are not "+OK".
  while (all.find('\n') == std::string::npos && all.size() < 4096 && (all.size() < 3 || isOk(all))) {
    if (piece.IsEmpty() && IsEndOfStream()) return SetErrorCode(WSAECONNRESET), FALSE;
    if (!ExecSendReceive(CString(), piece, 0, 0, 0, 0)) return FALSE;
    all += piece.str();
  }
  // "+OK" must stand as a word: "+OK ready" passes, "+OKAY" does not.
  if (!isOk(all) || (all.size() > 3 && all[3] != ' ' && all[3] != '\r' && all[3] != '\n')) {
    std::string shown;
    // The error shows the first line, at most 120 bytes of it, without control characters. With no
    // line break find gives npos, and the minimum is 120.
    for (char c : all.substr(0, std::min<size_t>(all.find('\n'), 120)))
      if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) shown += c;
    CString text{std::string_view("no POP3 server greets there: " + shown)};
    return SetErrorCode(kMailErrorServer, &text), FALSE;
  }
  m_outOfStep = false;
  greeting = CString(std::string_view(all));
  return TRUE;
}

BOOL CPop3::SendUserPass(const CString&, const CString& user, const CString& password) {
  if (Unsafe(user) || Unsafe(password)) {
    CString text = "the user name or password holds a line break or NUL";
    return SetErrorCode(kMailErrorAuth, &text), FALSE;
  }
  CString reply;
  if (!Exchange("USER " + user + "\r\n", reply)) return FALSE;
  if (!Exchange("PASS " + password + "\r\n", reply)) {
    // A refused PASS becomes kMailErrorAuth with the server's reply. A refused USER keeps
    // kMailErrorServer, and a transport error keeps its own code.
    if (GetLastError() == kMailErrorServer) SetErrorCode(kMailErrorAuth, &reply);
    return FALSE;
  }
  return TRUE;
}

BOOL CPop3::SendApop(const CString& greeting, const CString&, const CString& user, const CString& password) {
  if (Unsafe(user) || Unsafe(password)) {
    CString text = "the user name or password holds a line break or NUL";
    return SetErrorCode(kMailErrorAuth, &text), FALSE;
  }
  CMessageDigest digest;
  CString hex;
  // The greeting must be the one Connect returned for this very connection, because the server
  // checks the digest against the timestamp it sent there.
  digest.DigestString(greeting, password, hex);
  CString reply;
  if (!Exchange("APOP " + user + " " + hex + "\r\n", reply)) {
    if (GetLastError() == kMailErrorServer) SetErrorCode(kMailErrorAuth, &reply);
    return FALSE;
  }
  return TRUE;
}

namespace {

// The dialog's answer for a refused login: 1000 with a new password, 2000 when cancelled.
int AskAgain(CWnd* owner, const CString& server, const CString& user, CString& password, int& save) {
  CPop3PasswordDialog dialog(owner);
  dialog.m_nSave = save;
  dialog.m_strUser = user;
  dialog.m_strPassword = password;
  dialog.m_strServer = server;
  // Password and save flag are written back after OK; a cancelled dialog leaves the caller's
  // values as they were.
  if (dialog.DoModal() != IDOK) return 2000;
  password = dialog.m_strPassword;
  save = dialog.m_nSave;
  return 1000;
}

}  // namespace

// Returns 0 when logged in, 1000 when the user gave another password, 2000 when the dialog was
// cancelled and 3000 for any other failure. After 1000 the new attempt is up to the caller;
// nothing is sent again here.
int CPop3::SendUserPassEx(const CString& server, const CString& user, CString& password, int& save) {
  if (Unsafe(user) || Unsafe(password)) return 3000;
  CString reply;
  if (!Exchange("USER " + user + "\r\n", reply)) return 3000;
  if (Exchange("PASS " + password + "\r\n", reply)) return 0;
  // Asking again helps against a refusal alone, so a broken connection or a cancel brings up no
  // dialog.
  if (GetLastError() != kMailErrorServer) return 3000;
  return AskAgain(m_pOwnerWnd, server, user, password, save);
}

int CPop3::SendApopEx(const CString& greeting, const CString& server, const CString& user, CString& password,
                      int& save) {
  if (Unsafe(user) || Unsafe(password)) return 3000;
  CMessageDigest digest;
  CString hex, reply;
  digest.DigestString(greeting, password, hex);
  if (Exchange("APOP " + user + " " + hex + "\r\n", reply)) return 0;
  if (GetLastError() != kMailErrorServer) return 3000;
  return AskAgain(m_pOwnerWnd, server, user, password, save);
}

BOOL CPop3::SendStat(int& count, int& size) {
  count = size = 0;
  CString reply;
  if (!Exchange("STAT\r\n", reply)) return FALSE;
  unsigned c = 0, s = 0;
  mailreply::Pop3ParseStat(reply.str(), c, s);
  count = static_cast<int>(c);
  size = static_cast<int>(s);
  return TRUE;
}

// Count and total come from the listed lines, not from the status line: sizes 300 and 500 give 2
// and 800. The two arrays run in parallel, numbers[i] belonging to sizes[i].
BOOL CPop3::SendList(int& count, int& total, CDWordArray& numbers, CDWordArray& sizes) {
  numbers.RemoveAll();
  sizes.RemoveAll();
  count = total = 0;
  CString body;
  if (!ExchangeMulti("LIST\r\n", body, false, 0)) return FALSE;
  std::vector<unsigned> n, s;
  mailreply::Pop3ParseList(mailreply::Pop3ListBody(body.str()), n, s);
  for (size_t i = 0; i < s.size(); ++i) {
    numbers.Add(n[i]);
    sizes.Add(s[i]);
    total += static_cast<int>(s[i]);
  }
  count = static_cast<int>(s.size());
  return TRUE;
}

// With lines at 0 the server sends the header and no body lines, which is how SendUidlByTop uses
// it.
BOOL CPop3::SendTop(int number, int lines, CString& text) {
  text.Empty();
  CString command, body;
  command.Format("TOP %d %d\r\n", number, lines);
  if (!ExchangeMulti(command, body, false, 0)) return FALSE;
  text = CString(std::string_view(mailreply::Pop3ListBody(body.str())));
  return TRUE;
}

// The expected size serves the progress reports and the first reservation. The end of the message
// is found by its closing dot line, so a wrong size does not cut the text.
BOOL CPop3::SendRetr(int number, CString& text, int expected, int) {
  text.Empty();
  CString body;
  if (!ExchangeMulti(Command("RETR %d\r\n", number), body, true, expected)) return FALSE;
  text = CString(std::string_view(mailreply::Pop3RetrBody(body.str())));
  return TRUE;
}

// The server just marks the message. It is removed when a QUIT ends the session, and RSET takes
// the mark back.
BOOL CPop3::SendDele(int number) {
  CString reply;
  return Exchange(Command("DELE %d\r\n", number), reply);
}

BOOL CPop3::SendUidl(CDWordArray& numbers, CStringArray& ids) {
  numbers.RemoveAll();
  ids.RemoveAll();
  CString body;
  if (!ExchangeMulti("UIDL\r\n", body, false, 0)) return FALSE;
  std::vector<unsigned> n;
  std::vector<std::string> u;
  mailreply::Pop3ParseUidl(mailreply::Pop3ListBody(body.str()), n, u);
  for (size_t i = 0; i < n.size(); ++i) {
    numbers.Add(n[i]);
    ids.Add(CString(std::string_view(u[i])));
  }
  return TRUE;
}

BOOL CPop3::SendNoop() {
  CString reply;
  return Exchange("NOOP\r\n", reply);
}

BOOL CPop3::SendRset() {
  CString reply;
  return Exchange("RSET\r\n", reply);
}

BOOL CPop3::SendLast(int& number) {
  number = 0;
  CString reply;
  if (!Exchange("LAST\r\n", reply)) return FALSE;
  // For "+OK 12" the space is at 3 and atoi reads 12; a reply without a space leaves 0.
  int space = reply.Find(' ');
  if (space >= 0) number = atoi(static_cast<LPCSTR>(reply) + space + 1);
  return TRUE;
}

BOOL CPop3::SendQuit() {
  CString reply;
  return Exchange("QUIT\r\n", reply);
}

BOOL CPop3::QuitKeepingError() {
  return CPLSocket::QuitKeepingError([this] { return SendQuit(); });
}

// Both ways of making ids, by TOP and by RETR, come through here, so a change in what is digested
// changes the ids of both.
BOOL CPop3::DigestHeader(const CString& text, CString& id) {
  CDataOpe ope;
  CString header;
  ope.DivideHeader(text, header);
  id = Md5Hex(header);
  return !id.IsEmpty();
}

// ids[i] belongs to numbers[i]. The first failure ends the run with FALSE and leaves the ids
// gathered so far in the array.
BOOL CPop3::SendUidlByTop(const CDWordArray& numbers, const CDWordArray&, CStringArray& ids) {
  ids.RemoveAll();
  for (INT_PTR i = 0; i < numbers.GetSize(); ++i) {
    CString text, id;
    if (!SendTop(static_cast<int>(numbers[i]), 0, text) || !DigestHeader(text, id)) return FALSE;
    ids.Add(id);
  }
  return TRUE;
}

BOOL CPop3::SendUidlByRetr(const CDWordArray& numbers, const CDWordArray& sizes, CStringArray& ids) {
  ids.RemoveAll();
  for (INT_PTR i = 0; i < numbers.GetSize(); ++i) {
    CString text, id;
    // A missing size becomes 0, which means no progress reports for that message.
    int expected = i < sizes.GetSize() ? static_cast<int>(sizes[i]) : 0;
    if (!SendRetr(static_cast<int>(numbers[i]), text, expected) || !DigestHeader(text, id)) return FALSE;
    ids.Add(id);
  }
  return TRUE;
}

BOOL CPop3::CloseSocket() {
  ExecClose();
  return 1;
}

BOOL CPop3::GetErrorMessage(int code, CString& text) {
  if (code == 0) {
    text.Empty();
    return 1;
  }
  return CPLSocket::GetErrorMessage(code, text);
}

// ---- the password dialog

CPop3PasswordDialog::CPop3PasswordDialog(CWnd* owner) : CDialog(IDD, owner), m_pOwner(owner) {}

INT_PTR CPop3PasswordDialog::DoModal() {
  HINSTANCE previous = AfxGetResourceHandle();
  // The dialog template is loaded through the current resource handle, so it points to this module
  // while the dialog runs and is put back afterwards for the rest of the program.
  if (HINSTANCE module = MailwireResourceModule()) AfxSetResourceHandle(module);
  INT_PTR r = CDialog::DoModal();
  AfxSetResourceHandle(previous);
  return r;
}

BOOL CPop3PasswordDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_strPrompt.Format("ﾕｰｻﾞ%s@%sのﾊﾟｽﾜｰﾄﾞを入力してください", static_cast<LPCSTR>(m_strUser),
                     static_cast<LPCSTR>(m_strServer));
  ::SetDlgItemTextA(m_hWnd, 1001, m_strPrompt);
  ::SetDlgItemTextA(m_hWnd, 1000, m_strPassword);
  ::CheckDlgButton(m_hWnd, 1002, m_nSave ? BST_CHECKED : BST_UNCHECKED);
  CenterWindow(m_pOwner);
  ::SetFocus(::GetDlgItem(m_hWnd, 1000));
  // FALSE tells the dialog manager that the focus was set here; TRUE would let it move the focus
  // to its own choice.
  return FALSE;
}

// The controls are read before CDialog::OnOK ends the dialog. The buffer takes up to 1023
// characters and the closing NUL.
void CPop3PasswordDialog::OnOK() {
  char text[1024] = {};
  ::GetDlgItemTextA(m_hWnd, 1000, text, sizeof text);
  m_strPassword = text;
  m_nSave = ::IsDlgButtonChecked(m_hWnd, 1002) == BST_CHECKED ? 1 : 0;
  CDialog::OnOK();
}
