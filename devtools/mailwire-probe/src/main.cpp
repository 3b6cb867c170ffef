// mailwire-probe <command> <args>: digests, dates, transfer codings and Japanese codes of the
// mail library on text from the command line (or the standard input where told).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "mailwire/binhex.h"
#include "mailwire/blockwriter.h"
#include "mailwire/codec.h"
#include "mailwire/dataope.h"
#include "mailwire/mailtext.h"
#include "mailwire/digest.h"
#include "mailwire/mimeheader.h"
#include "mailwire/nodeparser.h"
#include "mailwire/uuparser.h"
#include "mailwire/tokenizer.h"
#include "mailwire/plsocket.h"
#include "win32/codepage.h"

namespace {

// The stream also selects the exit code: --help passes stdout and ends with 0, while a wrong
// command line uses stderr and ends with 2.
int Usage(FILE* to = stderr) {
  std::fputs(
      "usage: mailwire-probe md2|md5|sha1|sha0 TEXT\n"
      "       mailwire-probe apop GREETING PASSWORD\n"
      "       mailwire-probe date HEADER-DATE      (the GMT value)\n"
      "       mailwire-probe b64|qp|uu [-d] < IN > OUT   (encode, or decode with -d)\n"
      "       mailwire-probe detect|tosjis|tojis < IN   (code number, or the converted text)\n"
      "       mailwire-probe headers < HEADER   (the fields, the Subject unfolded, the Received values\n"
      "                                          joined, and the header written back)\n"
      "       mailwire-probe addresses LIST   (the bare addresses, one a line)\n"
      "       mailwire-probe decode-words VALUE   (the value's encoded-words decoded, in Shift-JIS)\n"
      "       mailwire-probe binhex enc FILE | binhex dec FILE [OUT]   (BinHex 4.0 text; the data fork)\n"
      "       mailwire-probe mime-build [--subject S] [--from F] [--to T] [--alt FILE...] [--main FILE...]\n"
      "                      [--attach FILE...]   (the message text; --alt: alternative forms)\n"
      "       mailwire-probe tree FILE   (the message's part tree; bare line feeds read as CR LF)\n"
      "       mailwire-probe describe FILE...   (per message the decoded Subject, the part tree and the\n"
      "                      named parts with their decoded sizes, as tests/data/mime/pyemail.py prints them)\n"
      "       mailwire-probe parse FILE [--out DIR]   (Subject, address counts, the display text's type,\n"
      "                      body groups and attachments; with --out the attachments are written there)\n"
      "       mailwire-probe build [--subject S] [--from F] [--to T] [--cc C] [--bcc B] [--body FILE]\n"
      "                      [--attach FILE...]   (the message text; S, addresses and the body in UTF-8)\n"
      "       mailwire-probe uublocks FILE OUTDIR   (the uuencoded blocks of a text, written by name)\n"
      "       mailwire-probe transact HOST PORT REQUEST   (send, then read the reply until the peer closes)\n"
      "       mailwire-probe converse HOST PORT LINE   (read the greeting, send the line, read one reply)\n"
      "       mailwire-probe pop3-fetch ... | smtp-send ...   (POP3 and SMTP sessions; alone, they tell more)\n"
      "       mailwire-probe mbox add|list|show|remove|compact|rebuild|check INDEX DATA ...   (a mailbox;\n"
      "                      mailwire-probe mbox alone tells more)\n"
      "       (\\r, \\n, \\t and \\\\ in REQUEST and LINE are the control characters; the wait\n"
      "        time-out is PELLUCRANE_MAIL_WAIT seconds)\n",
      to);
  return to == stdout ? 0 : 2;
}

bool ReadWhole(const char* path, CString& out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::string bytes;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  // fread returns 0 at the end of the file and on an error alike; ferror tells them apart and has
  // to be asked before fclose. On an error, out still receives the bytes read so far.
  bool ok = !std::ferror(f);
  std::fclose(f);
  out = CString(std::string_view(bytes));
  return ok;
}

bool WriteWhole(const char* path, const CString& data) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(static_cast<LPCSTR>(data), 1, static_cast<size_t>(data.GetLength()), f) ==
            static_cast<size_t>(data.GetLength());
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // too, because buffered bytes may reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

// Turns a library result into an exit code. A line feed is added after the text, unlike in Write,
// which puts out the exact bytes.
int Print(BOOL ok, const CString& text) {
  if (!ok) {
    std::fputs("mailwire-probe: the operation failed\n", stderr);
    return 1;
  }
  std::fwrite(static_cast<LPCSTR>(text), 1, static_cast<size_t>(text.GetLength()), stdout);
  std::fputc('\n', stdout);
  return 0;
}

CString ReadInput() {
  std::string data;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) data.append(buffer, n);
  // The string is built with its length, so zero bytes in the input do not cut it short.
  return CString(std::string_view(data));
}

// Returns 0 whatever happens, so that a command can end with "return Write(...)".
int Write(const CString& text) {
  std::fwrite(static_cast<LPCSTR>(text), 1, static_cast<size_t>(text.GetLength()), stdout);
  return 0;
}

// The text with \r, \n, \t and \\ turned into the characters.
CString Unescape(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    // A backslash that ends the text has nothing to combine with and stands for itself. Without
    // the test of p[1] the loop would step past the terminating zero.
    if (*p != '\\' || !p[1]) {
      out += *p;
      continue;
    }
    ++p;
    // A character other than r, n or t stands for itself, which also covers the doubled backslash.
    // The eight characters QUIT\r\n become six bytes.
    out += *p == 'r' ? '\r' : *p == 'n' ? '\n' : *p == 't' ? '\t' : *p;
  }
  return CString(std::string_view(out));
}

int SocketFailure(CPLSocket& socket) {
  std::fprintf(stderr, "mailwire-probe: %d %s\n", socket.GetLastError(), static_cast<LPCSTR>(socket.GetLastErrorText()));
  return 1;
}

// transact and converse; -1 when the command is neither.
int Talk(int argc, char** argv) {
  std::string command = argv[1];
  // -1 cannot be mistaken for an exit code, as those are 0 or more here; main takes it as a sign
  // to try its other commands.
  if (command != "transact" && command != "converse") return -1;
  if (argc < 5) return Usage();
  CString host = argv[2];
  // A host with a line end in it is refused before a socket is used.
  if (host.FindOneOf("\r\n") >= 0) return Usage();
  int port = std::atoi(argv[3]);
  CPLSocket socket;
  CString reply;
  if (command == "transact") {
    // This one call covers the whole exchange, so there is no connect or close around it as there
    // is for converse.
    if (!socket.ExecTransaction(host, port, Unescape(argv[4]), reply)) return SocketFailure(socket);
    return Write(reply);
  }
  CString greeting;
  // The chain stops at the first step that fails. ExecReceive reports failure with -1, while the
  // other steps are tested for zero.
  if (!socket.ExecCreate() || !socket.ExecConnect(host, port) || !socket.SetReceiveMode(1) ||
      socket.ExecReceive(greeting) == -1) {
    // The error is printed before the socket is closed, so that closing has no chance to change
    // what is reported.
    int r = SocketFailure(socket);
    socket.ExecClose();
    return r;
  }
  Write(greeting);
  BOOL ok = socket.ExecSendReceive(Unescape(argv[4]), reply, 0, 0, 0, 0);
  if (!ok) {
    int r = SocketFailure(socket);
    socket.ExecClose();
    return r;
  }
  Write(reply);
  // Pushes the reply out before the close, so that it appears ahead of an error the close may
  // report. Such an error makes the exit code 1 even though both replies were printed.
  std::fflush(stdout);
  return socket.ExecClose() ? 0 : SocketFailure(socket);
}

}  // namespace

CString TypeOf(const std::string& path) {
  // Without a dot the cut is at path.size(), which gives an empty extension and so the general
  // type at the end. For a.tar.gz only .gz is compared, which is not in the list either.
  std::string ext = path.substr(path.find_last_of('.') == std::string::npos ? path.size() : path.find_last_of('.'));
  // Lower case makes photo.JPG match .jpg. The cast to unsigned char is needed because tolower is
  // undefined for negative values, which bytes above 0x7F may have as plain char.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".txt") return "text/plain";
  if (ext == ".html" || ext == ".htm") return "text/html";
  if (ext == ".gif") return "image/gif";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".pdf") return "application/pdf";
  return "application/octet-stream";
}

// mime-build [--subject S] [--from F] [--to T] [--alt FILE...] [--main FILE...] [--attach FILE...]:
// --alt files are alternative forms, --main files one group of related parts.
int MimeBuild(int argc, char** argv) {
  // These lists hold plain pointers to objects made with new; the loop at the end of the function
  // deletes what they point to.
  CObList roots, mains, attachments;
  CRootMail* root = new CRootMail;
  root->iHeaderMode = 0;
  roots.AddTail(root);
  // The one group that all --main files share; it stays null until the first such file arrives.
  CMainMail* related = nullptr;
  std::string mode;
  int status = 0;
  for (int i = 2; i < argc && status == 0; ++i) {
    std::string a = argv[i];
    if ((a == "--subject" || a == "--from" || a == "--to") && i + 1 < argc) {
      // The reference picks the field to fill, so one assignment serves all three options.
      CString& field = a == "--subject" ? root->strSubject : a == "--from" ? root->strFrom : root->strTo;
      field = argv[++i];
      continue;
    }
    if (a == "--alt" || a == "--main" || a == "--attach") {
      // The mode stays in force until the next mode word, so one --attach can be followed by
      // several files. A file before any mode word leads to the usage text.
      mode = a;
      continue;
    }
    if (mode.empty()) {
      status = Usage();
      break;
    }
    CBlockMail* block = new CBlockMail;
    if (!ReadWhole(argv[i], block->strPartContent)) {
      std::fprintf(stderr, "mailwire-probe: %s cannot be read\n", argv[i]);
      // The block is in no list yet, so the clean-up at the end would not reach it.
      delete block;
      status = 1;
      break;
    }
    block->strPartType = TypeOf(a);
    std::string base = a.substr(a.find_last_of('/') == std::string::npos ? 0 : a.find_last_of('/') + 1);
    if (mode == "--attach") {
      block->strTargetName = base.c_str();
      block->strFileName = base.c_str();
      attachments.AddTail(block);
    } else if (mode == "--alt") {
      // Every --alt file gets a group of its own, while --main files are collected in one. So
      // --alt a.txt b.html adds two groups of one record, and --main a.html b.png one group of
      // two.
      CMainMail* group = new CMainMail;
      group->m_records.AddTail(block);
      mains.AddTail(group);
    } else {
      if (!related) {
        related = new CMainMail;
        mains.AddTail(related);
      }
      related->m_records.AddTail(block);
    }
  }
  CString out;
  CTreeList tree;
  CBlockWriter writer;
  // Build is skipped once an argument has failed, but control still comes through here so that the
  // objects made so far are deleted below.
  if (status == 0 && !writer.Build(roots, mains, attachments, tree, out)) {
    std::fputs("mailwire-probe: the message cannot be built\n", stderr);
    status = 1;
  }
  if (status == 0) std::fwrite(static_cast<LPCSTR>(out), 1, static_cast<size_t>(out.GetLength()), stdout);
  // Runs only after the finished text has been written. GetNext moves p on before it returns the
  // object, so deleting that object does not disturb the walk.
  for (CObList* list : {&roots, &mains, &attachments})
    for (POSITION p = list->GetHeadPosition(); p;) delete list->GetNext(p);
  return status;
}

std::string Utf8(const CString& sjis) { return pel::cp932::ToUtf8Lossy(sjis.str()); }

CString FromUtf8(const std::string& text) {
  // A text that has no full code page 932 form is passed on as its UTF-8 bytes and not refused.
  std::optional<std::string> sjis = pel::cp932::FromUtf8(text);
  return CString(std::string_view(sjis ? *sjis : text));
}

// An attachment's name from the message as a plain file name in the output folder.
std::string SafeName(const CString& name, int index) {
  // The conversion has to come before the cut: in Shift-JIS the second byte of a character can
  // have the value of a backslash, and a cut there would split the character.
  std::string s = Utf8(name);
  // Both kinds of separator count, so C:\mail\plan.txt becomes plan.txt on any platform.
  size_t cut = s.find_last_of("/\\");
  if (cut != std::string::npos) s.erase(0, cut + 1);
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20) c = '_';
  // Names that are empty or mean a folder are replaced by a number counted from 1: index 0 gives
  // attachment-1.
  if (s.empty() || s == "." || s == "..") s = "attachment-" + std::to_string(index + 1);
  return s;
}

int Parse(int argc, char** argv) {
  std::string outDir;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) outDir = argv[++i];
    else return Usage();
  }
  CString raw, text;
  if (!ReadWhole(argv[2], raw)) {
    std::fprintf(stderr, "mailwire-probe: %s cannot be read\n", argv[2]);
    return 1;
  }
  // raw is kept beside the normalized text, because the line ends of the saved attachments are
  // decided from it further down.
  CDataOpe::NormalizeCrLf(text, raw);
  CMailText mail;
  if (!mail.ParseMailText(text)) {
    std::fputs("mailwire-probe: the message cannot be parsed\n", stderr);
    return 1;
  }
  std::printf("Subject: %s\n", Utf8(mail.GetSubjectD()).c_str());
  std::printf("From: %s\n", Utf8(mail.GetFromD()).c_str());
  std::printf("To count: %d\nCc count: %d\n", mail.GetToCountD(), mail.GetCcCountD());
  std::printf("Date value: %d\n", mail.GetSendTimeD());
  CString body, type;
  mail.GetDisplayTextD(&body, &type);
  std::printf("Display type: %s\nDisplay bytes: %d\n", Utf8(type).c_str(), body.GetLength());
  int group = 0;
  for (POSITION p = mail.GetMainHeadPosition(); p;) {
    CString first;
    CStringArray types;
    // Moves p on to the next group, and null stands for each result that is not wanted. The first
    // part's type comes back apart from the others in types, hence the + 1 below: two entries
    // there print as 3 parts.
    mail.GetMainNext(p, &first, nullptr, nullptr, nullptr, nullptr, &types, nullptr, nullptr, nullptr, nullptr);
    std::printf("Body group %d: %d parts, first %s\n", ++group, static_cast<int>(types.GetSize()) + 1,
                Utf8(first).c_str());
  }
  CStringArray names;
  CStringPtrArray contents, headers;
  // The arrays run in parallel: names, headers and contents at index i belong to the same
  // attachment.
  mail.GetAttachFileD(nullptr, &names, nullptr, &headers, &contents, nullptr);
  std::printf("Attachments: %d (counted %d)\n", static_cast<int>(names.GetSize()), mail.GetAttachCount());
  // The file was read with its bare line feeds as CR LF: a part whose lines stood in the file
  // as they are (no Base64) is saved with the file's own line ends again.
  const bool bareLineFeeds = raw.Find('\r') < 0;
  int status = 0;
  std::error_code error;
  // This form reports through error instead of throwing. If the folder cannot be made, the writes
  // below fail and give the messages and the exit code.
  if (!outDir.empty()) std::filesystem::create_directories(outDir, error);
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    std::string name = SafeName(names[i], static_cast<int>(i));
    CString content = contents.GetAt(i);
    if (bareLineFeeds) {
      CMimeHeader header;
      header.ParseHeader(headers.GetAt(i));
      // Kind 5 is the Base64 case: its line ends were encoded when the file was normalized, so
      // they are the part's own and must stay. In the other kinds CR LF goes back to a bare line
      // feed.
      if (CMailText::GetCTEKind(header.GetValueUnfolded("Content-Transfer-Encoding")) != 5) content.Replace("\r\n", "\n");
    }
    std::printf("Attachment: %s %d bytes\n", name.c_str(), content.GetLength());
    if (outDir.empty()) continue;
    std::string path = outDir + "/" + name;
    if (!WriteWhole(path.c_str(), content)) {
      std::fprintf(stderr, "mailwire-probe: %s cannot be written\n", path.c_str());
      // One failed file does not stop the loop; the remaining attachments are still written and
      // the exit code becomes 1.
      status = 1;
    }
  }
  return status;
}

// Makes one space of each run of white space and drops it at both ends, so a folded name or
// subject stays on one output line: "  a \r\n b " becomes "a b".
std::string Collapse(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t b = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // i equals b only when the text ended in white space; skipping that case avoids a space at the
    // end.
    if (i > b) out += (out.empty() ? "" : " ") + text.substr(b, i - b);
  }
  return out;
}

// One message as pyemail.py describes it: what a reader of the message sees, part by part.
int Describe(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    CString raw, text;
    // An unreadable file ends the whole run, while a message that does not parse prints "unparsed"
    // below and the next file follows.
    if (!ReadWhole(argv[i], raw)) {
      std::fprintf(stderr, "mailwire-probe: %s cannot be read\n", argv[i]);
      return 1;
    }
    CDataOpe::NormalizeCrLf(text, raw);
    CMailText mail;
    std::printf("file %s\n", argv[i]);
    if (!mail.ParseMailText(text)) {
      std::printf("unparsed\n");
      continue;
    }
    std::printf("subject %s\n", Collapse(Utf8(mail.GetSubjectD())).c_str());
    CTreeList* tree = mail.GetMailTree();
    for (POSITION p = tree->GetHeadPosition(); p;) {
      CTreeItem* item = tree->GetNext(p);
      // The payload is an untyped pointer as far as this code goes; the cast relies on the
      // message's tree holding CNodePart objects. The tree is reached through mail and is used
      // only while mail exists.
      const CNodePart* node = static_cast<const CNodePart*>(item->payload);
      if (node->nodeType == 3) continue;
      std::printf("part %d %s\n", tree->GetDepth(item), node->mediaType.str().c_str());
    }
    // Two passes, first over the files of the body groups and then over the attachments. Both
    // print the same "attach" lines, and parts without a name are left out.
    for (int side = 0; side < 2; ++side) {
      CStringArray names;
      CStringPtrArray contents;
      if (side == 0) mail.GetMainFileD(nullptr, &names, nullptr, nullptr, &contents, nullptr);
      else mail.GetAttachFileD(nullptr, &names, nullptr, nullptr, &contents, nullptr);
      for (INT_PTR k = 0; k < names.GetSize(); ++k)
        if (!names[k].IsEmpty())
          std::printf("attach %s %d\n", Collapse(Utf8(names[k])).c_str(), contents.GetAt(k).GetLength());
    }
  }
  return 0;
}

int Build(int argc, char** argv) {
  // fields[k] belongs to options[k], and EntryRoot below takes the five in the same order:
  // subject, from, to, cc, bcc. Changing one order means changing all three places.
  std::string fields[5];
  static const char* const options[] = {"--subject", "--from", "--to", "--cc", "--bcc"};
  CMailText mail;
  CStringArray types, names;
  CStringPtrArray contents;
  CString body;
  bool attach = false;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    bool known = false;
    for (int k = 0; k < 5 && !known; ++k)
      if (a == options[k] && i + 1 < argc) {
        fields[k] = argv[++i];
        known = true;
      }
    // Options are tried before file names, so they may still follow --attach and its files.
    if (known) continue;
    if (a == "--body" && i + 1 < argc) {
      CString raw;
      if (!ReadWhole(argv[++i], raw)) {
        std::fprintf(stderr, "mailwire-probe: %s cannot be read\n", argv[i]);
        return 1;
      }
      body = FromUtf8(raw.str());
      continue;
    }
    if (a == "--attach") {
      attach = true;
      continue;
    }
    // Before --attach, a word that is no complete option is an error; after it, the word is taken
    // as a file.
    if (!attach) return Usage();
    CString content;
    if (!ReadWhole(argv[i], content)) {
      std::fprintf(stderr, "mailwire-probe: %s cannot be read\n", argv[i]);
      return 1;
    }
    // The three arrays must grow together, as AddAttach is given them as parallel lists. Nothing
    // is added until the file has been read.
    types.Add(TypeOf(a));
    names.Add(FromUtf8(a.substr(a.find_last_of('/') == std::string::npos ? 0 : a.find_last_of('/') + 1)));
    contents.Add(content);
  }
  CString f[5];
  for (int k = 0; k < 5; ++k) f[k] = FromUtf8(fields[k]);
  // The header, the body and the attachments are entered first, and BuildMailText then makes the
  // text that GetBufferE returns. The attachment arrays are simply empty when no file was named.
  mail.EntryRoot(0, f[0], f[1], f[2], f[3], f[4]);
  mail.AddMain("text/plain", nullptr, nullptr, nullptr, body);
  mail.AddAttach(&types, nullptr, &names, nullptr, &contents);
  if (!mail.BuildMailText(0)) {
    std::fputs("mailwire-probe: the message cannot be built\n", stderr);
    return 1;
  }
  // A built text keeps its line-start dots doubled for DATA; a message file has them single.
  CString file;
  CMimeHeader::DotUnstuff(mail.GetBufferE(), file);
  return Write(file);
}

int MailBoxCommand();
// Defined in mailsession.cpp, outside its unnamed namespace so that it can be linked from here. It
// fetches the program's arguments itself and therefore takes none.
int MailSessionCommand();

int main(int argc, char** argv) {
  // Has to come before the next test, which turns away any first argument that begins with a dash.
  if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) return Usage(stdout);
  if (argc >= 2 && argv[1][0] == '-') {
    std::fprintf(stderr, "mailwire-probe: unknown option %s\n", argv[1]);
    return Usage();
  }
  if (argc >= 2 && std::strcmp(argv[1], "mbox") == 0) return MailBoxCommand();
  if (argc >= 2 && (std::strcmp(argv[1], "pop3-fetch") == 0 || std::strcmp(argv[1], "smtp-send") == 0))
    return MailSessionCommand();
  // The commands in this block read standard input and need no further argument, so they are
  // handled before the test for argc < 3.
  if (argc >= 2) {
    std::string command = argv[1];
    bool decode = argc >= 3 && std::strcmp(argv[2], "-d") == 0;
    CCodec codec;
    CString out;
    if (command == "b64" || command == "qp" || command == "uu") {
      CString in = ReadInput();
      // The enclosing test has already limited command to three words, so exactly one of these
      // lines acts, and -d picks its decoding half.
      if (command == "b64") decode ? codec.DecodeBase64(in, out) : codec.EncodeBase64(in, out);
      if (command == "qp") decode ? codec.DecodeQuotedPrintable(in, out) : codec.EncodeQuotedPrintable(in, out);
      if (command == "uu") decode ? codec.DecodeUU(in, out) : codec.EncodeUU(in, out);
      return Write(out);
    }
    if (command == "headers") {
      CMimeHeader header;
      header.ParseHeader(ReadInput());
      int n = 0;
      for (POSITION p = header.GetHeadPosition(); p;) {
        CString name, value;
        header.GetNext(p, name, value);
        std::printf("%d [%s] [%s]\n", ++n, static_cast<LPCSTR>(name), static_cast<LPCSTR>(value));
      }
      std::printf("Subject: %s\n", static_cast<LPCSTR>(header.GetValueUnfolded("subject")));
      std::printf("Received: %s\n", static_cast<LPCSTR>(header.GetValuesJoined("received")));
      CString built;
      header.BuildHeader(built);
      std::fputs("--\n", stdout);
      return Write(built);
    }
    if (command == "detect") {
      CString in = ReadInput();
      // The detector takes unsigned bytes, as Japanese codes use values above 0x7F, which a signed
      // char would show as negative.
      std::printf("%d\n", codec.GetKanjiCode(reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(in)),
                                             in.GetLength()));
      return 0;
    }
    if (command == "tosjis") {
      codec.ConvertToShiftJis(ReadInput(), out);
      return Write(out);
    }
    if (command == "tojis") {
      BOOL whole = codec.ToJis(ReadInput(), out);
      // The text is written even if the conversion was not complete; only the exit code tells the
      // two cases apart.
      Write(out);
      return whole ? 0 : 1;
    }
  }
  // Stands before the argument count test because build works without any option: the fields and
  // the body are then empty.
  if (argc >= 2 && std::strcmp(argv[1], "build") == 0) return Build(argc, argv);
  // Everything below reads argv[2], so this test has to stay ahead of it.
  if (argc < 3) return Usage();
  if (int r = Talk(argc, argv); r >= 0) return r;
  std::string command = argv[1];
  CMessageDigest digest;
  CString out;
  // Print takes out by reference, so it sees the digest that the first argument's call has just
  // stored, whichever argument is evaluated first.
  if (command == "md2") return Print(digest.MD2String(argv[2], out), out);
  if (command == "md5") return Print(digest.MD5String(argv[2], out), out);
  if (command == "sha1") return Print(digest.SHA1String(argv[2], out), out);
  if (command == "sha0") return Print(digest.SHAString(argv[2], out), out);
  if (command == "apop") {
    if (argc < 4) return Usage();
    return Print(digest.DigestString(argv[2], argv[3], out), out);
  }
  if (command == "addresses") {
    CMailTokenizer tokenizer;
    CStringArray addresses;
    tokenizer.GetAddresses(argv[2], addresses);
    for (INT_PTR i = 0; i < addresses.GetSize(); ++i) std::printf("%s\n", static_cast<LPCSTR>(addresses[i]));
    return 0;
  }
  if (command == "mime-build") return MimeBuild(argc, argv);
  if (command == "parse") return Parse(argc, argv);
  if (command == "describe") return Describe(argc, argv);
  if (command == "binhex") {
    // enc FILE: the 4.0 text on standard output; dec FILE [OUT]: the data fork (to OUT or
    // standard output) and the file name on standard error.
    if (argc < 4) return Usage();
    CString input, name, data, resource;
    if (!ReadWhole(argv[3], input)) {
      std::fprintf(stderr, "mailwire-probe: %s cannot be read\n", argv[3]);
      return 1;
    }
    if (std::strcmp(argv[2], "enc") == 0) {
      if (!BinHexEncode(argv[3], input, CString(), out)) {
        std::fputs("mailwire-probe: nothing to encode\n", stderr);
        return 1;
      }
      std::fwrite(static_cast<LPCSTR>(out), 1, static_cast<size_t>(out.GetLength()), stdout);
      return 0;
    }
    if (std::strcmp(argv[2], "dec") != 0) return Usage();
    if (!BinHexDecode(input, name, data, resource)) {
      std::fputs("mailwire-probe: the BinHex text does not decode\n", stderr);
      return 1;
    }
    // The name goes to standard error because standard output may be carrying the decoded bytes.
    std::fprintf(stderr, "%s\n", static_cast<LPCSTR>(name));
    if (argc >= 5) return WriteWhole(argv[4], data) ? 0 : 1;
    std::fwrite(static_cast<LPCSTR>(data), 1, static_cast<size_t>(data.GetLength()), stdout);
    return 0;
  }
  if (command == "decode-words") {
    CMimeHeader::DecodeWords(argv[2], out);
    std::fwrite(static_cast<LPCSTR>(out), 1, static_cast<size_t>(out.GetLength()), stdout);
    std::fputc('\n', stdout);
    return 0;
  }
  if (command == "tree" || command == "uublocks") {
    CString raw, text;
    if (!ReadWhole(argv[2], raw)) {
      std::fprintf(stderr, "mailwire-probe: %s cannot be read\n", argv[2]);
      return 1;
    }
    // Both commands work on the normalized text, so files with bare line feeds can be given to
    // either.
    CDataOpe::NormalizeCrLf(text, raw);
    if (command == "tree") {
      CTreeList tree;
      CNodePartParser parser;
      parser.ParseMailText(text, tree);
      CString dump;
      tree.Dump(dump);
      return Write(dump);
    }
    if (argc < 4) return Usage();
    CUUEncodeParser scanner;
    scanner.Parse(text);
    // Counting starts at 1 and entry 0 is passed over: a count of 3 writes entries 1 and 2.
    for (int i = 1; i < scanner.GetCount(); ++i) {
      CString name = scanner.GetFileNameDecoded(i);
      // Only the last path element of the name, so a block cannot write outside the folder.
      int cut = name.FindOneOf("/\\");
      while (cut >= 0) {
        name = name.Mid(cut + 1);
        cut = name.FindOneOf("/\\");
      }
      // A name with nothing usable left is replaced by the entry's number, for example block2.
      if (name.IsEmpty() || name == "." || name == "..") name.Format("block%d", i);
      std::string path = std::string(argv[3]) + "/" + name.str();
      if (!WriteWhole(path.c_str(), scanner.GetDecodedData(i))) {
        std::fprintf(stderr, "mailwire-probe: %s cannot be written\n", path.c_str());
        return 1;
      }
      // The path is printed only once its file is written, so after a failure the output lists
      // exactly the files that were completed.
      std::printf("%s\n", path.c_str());
    }
    return 0;
  }
  if (command == "date") {
    CDataOpe ope;
    int gmt = -1;
    // The result is tested apart from the value, so the -1 that gmt starts with is not printed for
    // a date that cannot be read.
    if (!ope.ParseDate(argv[2], gmt)) {
      std::fputs("mailwire-probe: the date cannot be read\n", stderr);
      return 1;
    }
    std::printf("%d\n", gmt);
    return 0;
  }
  // Reached by an unknown command that has at least one argument; with none, the test for argc < 3
  // has already ended the run.
  return Usage();
}
