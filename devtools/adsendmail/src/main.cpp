// adsendmail: sends one mail through the access manager, as the HTML control's mail forms do.
//   adsendmail --server HOST:PORT --from ADDRESS [--name NAME] [--subject TEXT] [--type TYPE]
//              [--header NAME VALUE]... [--form] [--body-file FILE] RECIPIENT...
// Texts of the command line are taken in the terminal's encoding (UTF-8) and sent as the
// system's Shift-JIS; the body (FILE, or standard input) is converted the same way when it is
// valid UTF-8, else sent as its bytes. Without --subject and --type the body is a whole message
// (raw mode). --form goes through the send warning (SendMailByFormTagEx). Prints "result N"
// and, when the mail was sent, one "accepted ADDRESS" line for each recipient the server took.
// Exit status: the result (0 sent), 2 for a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "accessdesk/accessdesk.h"
#include "win32/codepage.h"
#include "win32/windows.h"

namespace {

std::string Sjis(const std::string& utf8) { return pel::cp932::FromUtf8(utf8).value_or(utf8); }

int Usage() {
  std::fputs("usage: adsendmail --server HOST:PORT --from ADDRESS [--name NAME] [--subject TEXT] [--type TYPE]\n"
             "                  [--header NAME VALUE]... [--form] [--body-file FILE] RECIPIENT...\n",
             stderr);
  return 2;
}

bool ReadAll(FILE* f, std::string* out) {
  char b[65536];
  for (size_t n; (n = fread(b, 1, sizeof b, f)) > 0;) out->append(b, n);
  return !ferror(f);
}

}  // namespace

int main(int argc, char** argv) {
  std::string server, from, name, subject, type, bodyFile;
  bool haveName = false, form = false;
  CAccStringArray recipients, pairs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v, w;
    if (a == "--server") {
      if (!next(&server)) return Usage();
    } else if (a == "--from") {
      if (!next(&from)) return Usage();
    } else if (a == "--name") {
      if (!next(&name)) return Usage();
      haveName = true;
    } else if (a == "--subject") {
      if (!next(&v)) return Usage();
      subject = Sjis(v);
    } else if (a == "--type") {
      if (!next(&type)) return Usage();
    } else if (a == "--header") {
      if (!next(&v) || !next(&w)) return Usage();
      pairs.Add(Sjis(v).c_str());
      pairs.Add(Sjis(w).c_str());
    } else if (a == "--form") {
      form = true;
    } else if (a == "--body-file") {
      if (!next(&bodyFile)) return Usage();
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      recipients.Add(Sjis(a).c_str());
    }
  }
  if (server.empty() || from.empty()) return Usage();
  size_t colon = server.rfind(':');
  const int port = colon == std::string::npos ? 25 : std::atoi(server.c_str() + colon + 1);
  if (colon != std::string::npos) server.erase(colon);
  std::string body;
  FILE* f = bodyFile.empty() ? stdin : std::fopen(bodyFile.c_str(), "rb");
  if (!f || !ReadAll(f, &body)) {
    std::fprintf(stderr, "adsendmail: the body cannot be read\n");
    return 2;
  }
  if (f != stdin) std::fclose(f);
  if (auto sjis = pel::cp932::FromUtf8(body)) body = *sjis;
  SetSilentMode(!form);
  RegSaveMailAddress(from.c_str());
  if (haveName) RegSaveMailName(Sjis(name).c_str());
  else RegSaveMailName("");
  SetSmtpServerAndPort(server.c_str(), port);
  const int result = form ? SendMailByFormTagEx(&recipients, subject.c_str(), type.c_str(), &pairs, body.data(),
                                                static_cast<int>(body.size()))
                          : SendMailEx(&recipients, subject.c_str(), type.c_str(), &pairs, body.data(),
                                       static_cast<int>(body.size()));
  std::printf("result %d\n", result);
  // The recipients the server took, only when the mail went out to them.
  if (result == 0)
    for (int i = 0; i < recipients.GetSize(); ++i)
      std::printf("accepted %s\n", pel::cp932::ToUtf8Lossy(recipients.GetAt(i)).c_str());
  return result;
}
