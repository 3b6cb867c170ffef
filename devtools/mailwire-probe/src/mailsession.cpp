// mailwire-probe pop3-fetch and smtp-send: whole POP3 and SMTP sessions against a server.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "mailwire/pop3.h"
#include "mailwire/smtp.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"
#include "win32/process.h"

namespace {

int SessionUsage() {
  std::fputs(
      "usage: mailwire-probe pop3-fetch [--apop] [--delete] --state FILE --out DIR HOST PORT USER\n"
      "         (receives the messages the state file does not record, one file each in DIR;\n"
      "          with --delete the received ones are deleted on the server)\n"
      "       mailwire-probe smtp-send HOST PORT FILE   (sends the message of FILE as its header says)\n"
      "       mailwire-probe smtp-send --raw FROM TO HOST PORT FILE   (sends FILE's text as it is)\n"
      "       The POP3 password is read from the first line of the standard input, so that it\n"
      "       never stands on a command line.\n",
      stderr);
  return 2;
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  // For an empty file this insertion sets the fail bit of s, but s.str() is still the empty string
  // and the function returns true. False means that the file could not be opened.
  s << in.rdbuf();
  out = s.str();
  return true;
}

// Returns 1 so that callers can report and leave in one statement. The library's error text is in
// code page 932 and is converted for a UTF-8 terminal, with a loss where a character has no
// counterpart.
int Failed(CPLSocket& socket, const char* what) {
  std::fprintf(stderr, "mailwire-probe: %s: error %d: %s\n", what, socket.GetLastError(),
               pel::cp932::ToUtf8Lossy(static_cast<LPCSTR>(socket.GetLastErrorText())).c_str());
  return 1;
}

int Pop3Fetch(const std::vector<std::string>& args) {
  int apop = 0, remove = 0;
  std::string state, out;
  std::vector<std::string> rest;
  // args[0] is the program and args[1] the command. Options may stand between HOST, PORT and USER;
  // an option that lacks its value lands in rest and leads to the usage text through the count
  // below.
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--apop")
      apop = 1;
    else if (a == "--delete")
      remove = 1;
    else if (a == "--state" && i + 1 < args.size())
      state = args[++i];
    else if (a == "--out" && i + 1 < args.size())
      out = args[++i];
    else
      rest.push_back(a);
  }
  if (state.empty() || out.empty() || rest.size() != 3) return SessionUsage();
  std::string password;
  std::getline(std::cin, password);
  // Input with CR LF line ends leaves the CR at the end of the line, where it would count as part
  // of the password.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  CPop3 pop3;
  CDWordArray numbers;
  CPop3Session* session = pop3.ExecOpenServer(apop, rest[0].c_str(), std::atoi(rest[1].c_str()), rest[2].c_str(),
                                              password.c_str(), state.c_str(), 0, numbers);
  // No session means one of two things: an error, or, with error 0, that there is nothing new to
  // receive. The second is a success with exit code 0.
  if (!session) {
    if (pop3.GetLastError() != 0) return Failed(pop3, "pop3-fetch");
    std::printf("new: 0\n");
    return 0;
  }
  int written = 0;
  for (INT_PTR i = 0; i < numbers.GetSize(); ++i) {
    CString text;
    // Leaving the loop early keeps written below the size of numbers, which is how the end of the
    // function notices the failure.
    if (!pop3.ExecRecvMail(session, numbers[i], text)) break;
    // Received mail is private: each file is its owner's alone (made 0600, then moved into place).
    std::string path = out + "/" + std::to_string(numbers[i]) + ".eml";
    if (!pel::win32::fs::WriteWholeFile(path, std::string_view(static_cast<LPCSTR>(text),
                                                               static_cast<size_t>(text.GetLength())))) {
      std::fprintf(stderr, "mailwire-probe: cannot write %s\n", path.c_str());
      break;
    }
    ++written;
    // Deletion is asked for only after the file has been written, so a message whose file failed
    // stays untouched on the server.
    if (remove) pop3.ExecDeleteMail(session, numbers[i]);
  }
  BOOL closed = pop3.ExecCloseServer(session);
  std::printf("new: %d\n", written);
  // With three new messages and a failed write at the second, "new: 1" is printed and the exit
  // code is 1.
  if (!closed || written != static_cast<int>(numbers.GetSize())) return Failed(pop3, "pop3-fetch");
  return 0;
}

int SmtpSend(const std::vector<std::string>& args) {
  bool raw = args.size() > 2 && args[2] == "--raw";
  // at is the index of HOST: --raw, FROM and TO push it from 2 to 5. PORT and FILE follow, so args
  // must hold 5 or 8 entries.
  size_t at = raw ? 5 : 2;
  if (args.size() != at + 3) return SessionUsage();
  std::string text;
  if (!ReadFile(args[at + 2], text)) {
    std::fprintf(stderr, "mailwire-probe: cannot read %s\n", args[at + 2].c_str());
    return 1;
  }
  CString server = args[at].c_str();
  int port = std::atoi(args[at + 1].c_str());
  CSmtp smtp;
  if (raw) {
    // The raw form takes sender and recipient from the command line and passes the text on
    // unparsed; the other form needs a message that parses.
    if (!smtp.ExecSendMailSV(server, port, args[3].c_str(), args[4].c_str(), CString(std::string_view(text))))
      return Failed(smtp, "smtp-send");
    std::printf("sent\n");
    return 0;
  }
  CMailText mail;
  if (!mail.ParseMailText(CString(std::string_view(text)))) {
    std::fprintf(stderr, "mailwire-probe: %s is no message\n", args[at + 2].c_str());
    return 1;
  }
  CSmtpSession* session = smtp.ExecOpenServer(server, port, 1);
  if (!session) return Failed(smtp, "smtp-send");
  BOOL sent = smtp.ExecSendMail(session, &mail, -1, -1);
  // The session is closed whether or not the message went out; sent carries the result past the
  // close.
  smtp.ExecCloseServer(session);
  if (!sent) return Failed(smtp, "smtp-send");
  std::printf("sent\n");
  return 0;
}

}  // namespace

int MailSessionCommand() {
  const std::vector<std::string>& args = pel::win32::ProgramArguments();
  if (args.size() < 2) return SessionUsage();
  if (args[1] == "pop3-fetch") return Pop3Fetch(args);
  if (args[1] == "smtp-send") return SmtpSend(args);
  return SessionUsage();
}
