// The mail text object: header fields and their rules, messages written by python3's email
// package parsed into parts and attachments, messages built and read back by python3 and
// munpack, deep copies, dates under pinned zones and the security markers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "mailwire/dataope.h"
#include "mailwire/mailtext.h"
#include "tools.h"
#include "user/user.h"

namespace {

namespace fs = std::filesystem;

CString S(const std::string& s) { return CString(std::string_view(s)); }

CString Crlf(const std::string& s) {
  CString out;
  CDataOpe::NormalizeCrLf(out, S(s));
  return out;
}

bool HavePython() { return std::system("python3 -c 'import email' >/dev/null 2>&1") == 0; }

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path Fresh(const char* name) {
  fs::path dir = fs::path(::testing::TempDir()) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(MailText, HeaderFieldRules) {
  CMailText m;
  ASSERT_TRUE(m.ParseMailText(Crlf("Subject: a\nSubject: b\nSubject:\nReceived: r1\nReceived: r2\n"
                                   " folded\nReceived: r3\nTo: A <a@x>, \"B, b\" <b@x>,c@x\n"
                                   "cc: Recipient list not shown: ;\nIn-Reply-To:\n"
                                   "References: <one@x> <two@x>\nDate: Sun, 6 Nov 1994 08:49:37 +0900\n\nbody\n")));
  EXPECT_EQ(m.GetTextState(), 3);
  EXPECT_EQ(m.GetSubjectD().str(), "a,b");
  EXPECT_EQ(m.GetReceivedD().str(), "r1,r2 folded,r3");
  EXPECT_EQ(m.GetToCountD(), 3);
  CStringArray to;
  m.GetToArrayE(to);
  ASSERT_EQ(to.GetSize(), 3);
  EXPECT_EQ(to[1].str(), "\"B, b\" <b@x>");
  // A hidden recipient list is no address and no field.
  CString cc;
  EXPECT_TRUE(m.FindD("cc", cc));
  EXPECT_TRUE(cc.IsEmpty());
  EXPECT_EQ(m.GetCcCountD(), 0);
  EXPECT_EQ(m.GetToCcBccCountD(), 3);
  CStringArray names, values;
  m.GetNameValueD(names, values);
  for (INT_PTR i = 0; i < names.GetSize(); ++i) EXPECT_NE(names[i].str(), "cc");
  EXPECT_EQ(names.GetSize(), 10);
  CStringArray none;
  EXPECT_TRUE(m.FindEArray("X-None", none));
  EXPECT_FALSE(m.FindDArray("X-None", none));
  EXPECT_EQ(m.GetReD().str(), "<two@x>");

  CString folded;
  CMailText::FoldAddressList("a@x, b@x,c@x", folded);
  EXPECT_EQ(folded.str(), "a@x,\r\n\tb@x,\r\n\tc@x");
  CMailText::FoldAddressList(" a@x ", folded);
  EXPECT_EQ(folded.str(), "a@x");
  EXPECT_EQ(CMailText::GetNameValueFromText("x-n", Crlf("X-N: 1\nY: X-N: 9\nx-n : 2\n\nX-N: 3\n")).str(), "2");

  int pos = -1, found = 0;
  EXPECT_TRUE(m.FindBodyD(pos, found, "BOD", 0, 1));
  EXPECT_EQ(found, 0);
  EXPECT_EQ(pos, 3);
  pos = -1;
  EXPECT_FALSE(m.FindBodyD(pos, found, "BOD", 1, 1));
  EXPECT_FALSE(m.FindBodyD(pos, found, "bod", 1, 2));
}

TEST(MailText, ParseHeaderOnlyForms) {
  CMailText m;
  CString text = Crlf("Subject: =?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?=\nContent-Type: text/plain\n\nbody\n");
  m.ParseServerMailInfo(text);
  EXPECT_EQ(m.GetTextState(), 4);
  EXPECT_EQ(m.GetSubjectD().str(), "日本語");
  EXPECT_TRUE(m.GetSubjectE().IsEmpty());
  EXPECT_TRUE(m.GetHeaderE().IsEmpty());
  EXPECT_TRUE(m.GetBufferE().IsEmpty());
  m.ParseMailTextHeader(text);
  EXPECT_EQ(m.GetSubjectE().str(), "=?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?=");
  EXPECT_EQ(m.GetContentType().str(), "text/plain");
  EXPECT_EQ(m.GetPartCount("text/plain"), 0);  // no tree in state 4
  ASSERT_TRUE(m.ParseMailText(Crlf("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=B\n\n--B\n"
                                   "Content-Type: text/plain\n\nt\n--B\nContent-Type: application/octet-stream\n"
                                   "Content-Disposition: attachment; filename=\"meet.VCS\"\n\nx\n--B--\n")));
  EXPECT_TRUE(m.FindVCalendar());

  // The body parts become attachments, the last first, ahead of the attachments there were.
  ASSERT_TRUE(m.ParseMailText(Crlf("MIME-Version: 1.0\nContent-Type: multipart/alternative; boundary=A\n\n--A\n"
                                   "Content-Type: text/plain\n\np\n--A\nContent-Type: text/html\n\n<p>\n--A--\n")));
  EXPECT_TRUE(m.ChangeMainToAttach());
  EXPECT_EQ(m.listMain.GetCount(), 0);
  CStringArray types;
  m.GetAttach(&types, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(types.GetSize(), 2);
  EXPECT_EQ(types[0].str(), "text/html");
  EXPECT_EQ(types[1].str(), "text/plain");
}

TEST(MailText, ClassifiersAndKinds) {
  EXPECT_EQ(CMailText::GetCTEKind("BASE64"), 5);
  EXPECT_EQ(CMailText::GetCTEKind("x-token"), 2);
  EXPECT_EQ(CMailText::GetCTEKind(""), 2);
  EXPECT_EQ(CMailText::FindAttachKind("1.0", "multipart/alternative; boundary=x"), 0);
  EXPECT_EQ(CMailText::FindAttachKind("1.0", "Multipart/Mixed"), 1);
  EXPECT_EQ(CMailText::FindAttachKind("", "text/plain"), 1);
  EXPECT_EQ(CMailText::FindAttachKind("1.0", "text/plain"), 0);
  EXPECT_EQ(CMailText::FindAttachKindVcs(0, "", "multipart/mixed", ""), 0);
  EXPECT_EQ(CMailText::FindAttachKindVcs(1, "1.0", "text/x-vcalendar; name=\"A.VCS\"", ""), 1);
  EXPECT_EQ(CMailText::GetTargetName("application/pdf; filename=\"a.pdf\"").str(), "a.pdf");
  const struct {
    const char* type;
    int kind;
  } pkcs[] = {{"application/pkcs7-mime; smime-type=signed-data", 2},
              {"application/pkcs7-mime; name=\"smime.p7m\"", 1},
              {"application/x-pkcs7-mime", 16},
              {"multipart/signed; protocol=\"application/pgp-signature\"", 0},
              {"multipart/signed; protocol=\"application/pkcs7-signature\"", 4},
              {"application/x-pkcs12", 1024},
              {"text/plain", 0}};
  for (const auto& c : pkcs) EXPECT_EQ(CMailText::GetPKCSType(c.type), c.kind) << c.type;
  EXPECT_EQ(CMailText::ConvPKCSKind(16), 1);
  EXPECT_EQ(CMailText::ConvPKCSKind(512), 0);
}

// A message of python3's making: Japanese subject, text and HTML alternatives, a PDF.
TEST(MailText, PythonMadeMessage) {
  if (!HavePython()) GTEST_SKIP() << "python3 is missing";
  fs::path dir = Fresh("mailtext-python");
  std::string pdf = "%PDF-1.4\n\x00\x01\xff\xfe binary \x80\x81\r\n%%EOF\n";
  pdf.resize(pdf.size() + 3000, '\xe9');
  std::ofstream(dir / "f.pdf", std::ios::binary) << pdf;
  std::string script =
      "import email.message, email.policy, sys\n"
      "d = sys.argv[1]\n"
      "m = email.message.EmailMessage()\n"
      "m['Subject'] = '\\u65e5\\u672c\\u8a9e subject'\n"
      "m['From'] = 'me@x'\n"
      "m['To'] = 'a@x, b@x, c@x'\n"
      "m.set_content('plain text\\n')\n"
      "m.add_alternative('<p>html</p>\\n', subtype='html')\n"
      "m.add_attachment(open(d + '/f.pdf', 'rb').read(), maintype='application', subtype='pdf', filename='f.pdf')\n"
      "open(d + '/m.eml', 'wb').write(m.as_bytes(policy=email.policy.SMTP))\n";
  std::ofstream(dir / "make.py") << script;
  ASSERT_EQ(std::system(("python3 " + (dir / "make.py").string() + " " + dir.string()).c_str()), 0);
  CMailText m;
  ASSERT_TRUE(m.ParseMailText(S(Read(dir / "m.eml"))));
  EXPECT_EQ(m.GetSubjectD().str(), "日本語 subject");
  EXPECT_EQ(m.GetToCountD(), 3);
  CString body, type;
  m.GetDisplayTextD(&body, &type);
  EXPECT_EQ(body.str(), "<p>html</p>\r\n");
  EXPECT_EQ(type.str().substr(0, 9), "text/html");
  CStringArray types, names;
  CStringPtrArray contents;
  m.GetAttachFileD(&types, &names, nullptr, nullptr, &contents, nullptr);
  ASSERT_EQ(names.GetSize(), 1);
  EXPECT_EQ(names[0].str(), "f.pdf");
  EXPECT_EQ(contents.GetAt(0).str(), pdf);
  EXPECT_EQ(m.GetAttachCount(), 1);
  EXPECT_EQ(m.GetPartCount("application/pdf"), 1);
  CStringArray rawNames;
  CStringPtrArray rawContents;
  m.GetAttachFileE(nullptr, &rawNames, nullptr, nullptr, &rawContents, nullptr);
  ASSERT_EQ(rawNames.GetSize(), 1);
  EXPECT_EQ(rawNames[0].str(), "f.pdf");
  EXPECT_NE(rawContents.GetAt(0).str(), pdf);  // still Base64
  EXPECT_FALSE(m.FindVCalendar());
  EXPECT_FALSE(m.FindVCard());
  CStringPtrArray attached;
  CStringArray attachedNames;
  EXPECT_TRUE(m.GetAttachPartD("application/pdf", &attachedNames, nullptr, nullptr, &attached));
  ASSERT_EQ(attached.GetSize(), 1);
  EXPECT_TRUE(attached.GetAt(0).str() == pdf);
  EXPECT_EQ(attachedNames[0].str(), "f.pdf");
  EXPECT_EQ(m.GetAttachTypeCount("application/pdf"), 1);
  CPtrArray attachParts;
  EXPECT_EQ(m.GetAttachPartList(attachParts), 1);
  CStringArray mainTypes;
  m.GetMainFileD(&mainTypes, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(mainTypes.GetSize(), 2);
  CStringPtrArray mainRaw;
  m.GetMainFileE(nullptr, nullptr, nullptr, nullptr, &mainRaw, nullptr);
  ASSERT_EQ(mainRaw.GetSize(), 2);
  EXPECT_EQ(mainRaw.GetAt(1).str().substr(0, 11), "<p>html</p>");

  // A copy, and a copy of the copy, answer like the object copied.
  CMailText first(m);
  CMailText second(&first);
  second = second;
  for (CMailText* c : {&first, &second}) {
    EXPECT_EQ(c->GetTextState(), 3);
    EXPECT_EQ(c->GetPartCount("application/pdf"), 1);
    CStringPtrArray bodies;
    EXPECT_TRUE(c->GetPartD("application/pdf", nullptr, nullptr, nullptr, &bodies));
    ASSERT_EQ(bodies.GetSize(), 1);
    EXPECT_EQ(bodies.GetAt(0).str(), pdf);
  }
  // Body groups cleared are collected again from the tree.
  EXPECT_NE(m.GetMainHeadPosition(), nullptr);
  INT_PTR groups = m.GetMainCount();
  m.DeleteMainParts(m.GetMainHeadPosition());
  EXPECT_EQ(m.GetMainCount(), groups);
  m.DeleteMain(m.GetMainHeadPosition());
  EXPECT_EQ(m.GetMainCount(), groups - 1);
  fs::remove_all(dir);
}

// Mail from before MIME: the files ride in the text.
TEST(MailText, TextPartWithTwoUuencodedFiles) {
  if (!HavePython()) GTEST_SKIP() << "python3 is missing";
  std::string uu = Pipe(
      "python3 -c \"import binascii,sys\n"
      "def enc(n, b):\n"
      "  s = 'begin 644 ' + n + '\\n'\n"
      "  for i in range(0, len(b), 45): s += binascii.b2a_uu(b[i:i+45]).decode()\n"
      "  return s + '\\x60\\nend\\n'\n"
      "sys.stdout.write('hello\\n' + enc('one.bin', bytes(range(200))) + 'between\\n' + enc('two.txt', b'second file\\n'))\"",
      "");
  ASSERT_FALSE(uu.empty());
  CMailText m;
  ASSERT_TRUE(m.ParseMailText(Crlf("Subject: uu\n\n" + uu)));
  POSITION p = m.GetMainHeadPosition();
  ASSERT_NE(p, nullptr);
  CStringArray types, names;
  CStringPtrArray contents;
  CString content;
  m.GetMainNext(p, nullptr, nullptr, nullptr, nullptr, &content, &types, &names, nullptr, nullptr, &contents);
  EXPECT_EQ(p, nullptr);
  ASSERT_EQ(names.GetSize(), 2);  // the text and both files
  EXPECT_EQ(names[0].str(), "one.bin");
  std::string bytes;
  for (int i = 0; i < 200; ++i) bytes += static_cast<char>(i);
  EXPECT_EQ(contents.GetAt(0).str(), bytes);
  CStringArray attachNames;
  m.GetAttach(nullptr, &attachNames, nullptr, nullptr, nullptr);
  ASSERT_EQ(attachNames.GetSize(), 2);
  EXPECT_EQ(attachNames[1].str(), "two.txt");
  EXPECT_EQ(m.GetAttachCount(), 2);
}

TEST(MailText, BuildReadByPeers) {
  if (!HavePython()) GTEST_SKIP() << "python3 is missing";
  fs::path dir = Fresh("mailtext-build");
  std::string pdf(5000, '\0');
  for (size_t i = 0; i < pdf.size(); ++i) pdf[i] = static_cast<char>(i * 7);
  CMailText m;
  EXPECT_FALSE(m.BuildMailText(0));  // nothing entered
  EXPECT_FALSE(m.GetPartD("text/plain", nullptr, nullptr, nullptr, nullptr));  // not parsed or built
  m.EntryRoot(0, "old", "me@x", "z@x", nullptr, nullptr);
  m.EntryRoot(0, "日本語", "me@x", "a@x, b@x, c@x", nullptr, "hidden@x");
  CString to;
  m.GetRoot(nullptr, nullptr, nullptr, &to, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(to.str(), "a@x,\r\n\tb@x,\r\n\tc@x");
  CStringArray types, names;
  CStringPtrArray contents;
  types.Add("application/pdf");
  names.Add("f.pdf");
  contents.Add(S(pdf));
  m.AddAttach(&types, nullptr, &names, nullptr, &contents);
  EXPECT_FALSE(m.BuildMailText(3));  // attachments alone make no message
  EXPECT_EQ(m.GetTextState(), 1);
  m.AddMain("text/plain", nullptr, nullptr, nullptr, S("本文です。\r\n"));
  ASSERT_TRUE(m.BuildMailText(3));
  EXPECT_EQ(m.GetTextState(), 2);
  CPtrList codes;
  m.GetSecurityList(codes);
  ASSERT_EQ(codes.GetCount(), 2);
  EXPECT_EQ(reinterpret_cast<intptr_t>(codes.GetHead()), 2);
  EXPECT_EQ(reinterpret_cast<intptr_t>(codes.GetTail()), 1);
  EXPECT_TRUE(m.IsSMimeBoth());
  EXPECT_FALSE(m.IsSMimeNone());
  EXPECT_FALSE(CMailText::GetSecurityErrorText(0).IsEmpty());
  EXPECT_EQ(m.GetToCountD(), 3);
  EXPECT_EQ(m.GetXMailerD().str(), "PlkMail 2.0 (Quillmer 2.0)");
  EXPECT_FALSE(m.GetMessageIDD().IsEmpty());
  EXPECT_NE(m.GetSendTimeD(), -1);

  CStringArray remove, none;
  remove.Add("Bcc");
  CString sent;
  m.UpdateHeader(remove, none, none, sent);
  std::string text = m.GetBufferE().str(), out = sent.str();
  EXPECT_NE(text.find("\r\nBcc:"), std::string::npos);
  EXPECT_EQ(out.find("Bcc:"), std::string::npos);
  EXPECT_EQ(out.substr(out.find("\r\n\r\n")), text.substr(text.find("\r\n\r\n")));

  std::ofstream(dir / "m.eml", std::ios::binary) << text;
  std::ofstream(dir / "f", std::ios::binary) << pdf;
  std::string script =
      "import email, email.policy, sys\n"
      "d = sys.argv[1]\n"
      "m = email.message_from_bytes(open(d + '/m.eml', 'rb').read(), policy=email.policy.default)\n"
      "print(str(m['subject']) == '\\u65e5\\u672c\\u8a9e', len(m['to'].addresses))\n"
      "a = [p for p in m.walk() if p.get_filename() == 'f.pdf'][0]\n"
      "print(a.get_payload(decode=True) == open(d + '/f', 'rb').read(), m['date'] is not None, m['message-id'] is not None)\n";
  std::ofstream(dir / "check.py") << script;
  EXPECT_EQ(Pipe("python3 " + (dir / "check.py").string() + " " + dir.string(), ""), "True 3\nTrue True True\n");
  if (std::system("command -v munpack >/dev/null 2>&1") == 0) {
    std::system(("cd " + dir.string() + " && munpack -q m.eml >/dev/null 2>&1").c_str());
    EXPECT_EQ(Read(dir / "f.pdf"), pdf);
  }
  fs::remove_all(dir);

  // A second build writes the message again from the same records.
  ASSERT_TRUE(m.BuildMailText(7));
  m.GetSecurityList(codes);
  ASSERT_EQ(codes.GetCount(), 1);
  EXPECT_EQ(reinterpret_cast<intptr_t>(codes.GetHead()), 0);
  EXPECT_TRUE(m.IsSMimeNone());
  CStringArray attachNames;
  m.GetAttachFileD(nullptr, &attachNames, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(attachNames.GetSize(), 1);
  EXPECT_EQ(attachNames[0].str(), "f.pdf");
}

TEST(MailText, DatesUnderPinnedZones) {
  const char* saved = std::getenv("TZ");
  std::string keep = saved ? saved : "";
  for (const char* zone : {"Asia/Tokyo", "UTC"}) {
    setenv("TZ", zone, 1);
    tzset();
    CMailText a, b, c;
    a.ParseMailTextHeader(Crlf("Date: Sun, 6 Nov 1994 08:49:37 +0900\n\n"));
    b.ParseMailTextHeader(Crlf("Date: Sat, 5 Nov 1994 23:49:37 GMT\n\n"));
    c.ParseMailTextHeader(Crlf("Date: Sat, 5 Nov 2040 23:49:37 GMT\n\n"));
    EXPECT_NE(a.GetSendTimeD(), -1) << zone;
    EXPECT_EQ(a.GetSendTimeD(), b.GetSendTimeE()) << zone;
    EXPECT_EQ(c.GetSendTimeD(), -1) << zone;
  }
  if (saved) setenv("TZ", keep.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

// A message text's Date as the POP3 client reads it: the last Date line at a line start of the
// header, with its continuation lines; nothing else of the text counts.
TEST(MailText, SendTimeFromText) {
  const char* saved = std::getenv("TZ");
  std::string keep = saved ? saved : "";
  setenv("TZ", "Asia/Tokyo", 1);
  tzset();
  CMailText gmt;
  gmt.ParseMailTextHeader(Crlf("Date: Sat, 5 Nov 1994 23:49:37 GMT\n\n"));
  const int value = gmt.GetSendTimeD();
  ASSERT_NE(value, -1);
  const struct {
    const char* text;
    int expected;
    bool oneLine;  // a parsed header reads it alike
  } cases[] = {
      {"Date: Sun, 6 Nov 1994 08:49:37 +0900\n\nbody\n", value, true},
      {"Subject: x\nDate: Sat, 5 Nov 1994\n 23:49:37 GMT\n\n", value, false},  // folded
      {"Date: Sat, 5 Nov 1994\n\t23:49:37 GMT\nSubject: y\n\n", value, false},
      {"Date: Mon, 1 Jan 1990 00:00:00 GMT\ndate: Sat, 5 Nov 1994 23:49:37 GMT\n\n", value, false},  // the last
      {"Subject: x\n\nDate: Sat, 5 Nov 1994 23:49:37 GMT\n", -1, true},  // in the body
      {"X-Old-Date: Sat, 5 Nov 1994 23:49:37 GMT\n\n", -1, true},         // not at a line start
      {"Date: Sat, 5 Nov 2040 23:49:37 GMT\n\n", -1, true},
      {"Date: whenever\n\n", -1, true},
      {"", -1, true},
  };
  for (const auto& c : cases) {
    CString text = Crlf(c.text);
    EXPECT_EQ(CMailText::GetSendTimeFromText(text).GetTime(), c.expected) << c.text;
    CMailText parsed;
    if (c.oneLine && parsed.ParseMailTextHeader(text)) {
      EXPECT_EQ(parsed.GetSendTimeD(), c.expected) << c.text;
    }
  }
  if (saved) setenv("TZ", keep.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

// A part's name, type and id in raw and decoded form; the parts of a type give the decoded ones.
TEST(MailText, PartInfoRawAndDecoded) {
  const std::string word = "=?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?=";
  CMimeHeader raw;
  raw.AddTail("Content-Type", S("application/octet-stream; name=\"" + word + ".bin\""));
  raw.AddTail("Content-ID", S("<" + word + "@x>"));
  CString rawName, name, rawType, type, rawId, id;
  EXPECT_TRUE(CMailText::GetPartInfoE(raw, &rawName, &name, &rawType, &type, &rawId, &id));
  EXPECT_EQ(rawName.str(), word + ".bin");
  EXPECT_EQ(name.str(), "日本語.bin");
  EXPECT_EQ(rawType.str(), "application/octet-stream; name=\"" + word + ".bin\"");
  EXPECT_EQ(type.str(), "application/octet-stream; name=\"日本語.bin\"");
  EXPECT_EQ(rawId.str(), "<" + word + "@x>");
  EXPECT_EQ(id.str(), "<日本語@x>");
  // A disposition's file name wins over the type's name; null outputs are skipped.
  raw.AddTail("Content-Disposition", "attachment; filename=\"plain.txt\"");
  EXPECT_TRUE(CMailText::GetPartInfoE(raw, &rawName, nullptr, nullptr, nullptr, nullptr, &id));
  EXPECT_EQ(rawName.str(), "plain.txt");

  CMailText m;
  ASSERT_TRUE(m.ParseMailText(Crlf("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=B\n\n--B\n"
                                   "Content-Type: text/plain\n\nhi\n--B\nContent-Type: application/x-a; name=\"" +
                                   word + "\"\nContent-ID: <" + word + ">\n\nQUJD\n--B--\n")));
  CStringArray names, ids;
  CStringPtrArray headers;
  ASSERT_TRUE(m.GetPartE("application/x-a", &names, &ids, &headers, nullptr));
  ASSERT_EQ(names.GetSize(), 1);
  EXPECT_EQ(names[0].str(), "日本語");
  EXPECT_EQ(ids[0].str(), "<日本語>");
  EXPECT_NE(headers.GetAt(0).str().find(word), std::string::npos) << "the header text stays raw";
}

TEST(MailText, DecodedBufferReplacesEachPart) {
  CMailText m;
  ASSERT_TRUE(m.ParseMailText(Crlf("MIME-Version: 1.0\nSubject: =?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?=\n"
                                   "Content-Type: multipart/mixed; boundary=B\n\n--B\nContent-Type: text/plain\n"
                                   "Content-Transfer-Encoding: base64\n\naGVsbG8gd29ybGQK\n--B\n"
                                   "Content-Type: text/plain\n\nsecond\n--B--\n")));
  std::string d = m.GetBufferD().str();
  EXPECT_NE(d.find("Subject: 日本語\r\n"), std::string::npos) << d;
  EXPECT_NE(d.find("hello world"), std::string::npos) << d;
  EXPECT_EQ(d.find("aGVsbG8"), std::string::npos) << d;
  // The line break before a delimiter line is the delimiter's (RFC 2046): no part's content
  // holds it, and the decoded text keeps each delimiter on a line of its own.
  EXPECT_NE(d.find("hello world\n\r\n--B\r\n"), std::string::npos) << d;
  EXPECT_NE(d.find("\r\nsecond\r\n--B--"), std::string::npos) << d;
  CStringPtrArray mains, attached;
  m.GetMainFileD(nullptr, nullptr, nullptr, nullptr, &mains, nullptr);
  m.GetAttachFileD(nullptr, nullptr, nullptr, nullptr, &attached, nullptr);
  ASSERT_EQ(mains.GetSize(), 1);
  ASSERT_EQ(attached.GetSize(), 1);
  EXPECT_EQ(mains.GetAt(0).str(), "hello world\n");
  EXPECT_EQ(attached.GetAt(0).str(), "second");
  // A second message on the same object answers for itself.
  ASSERT_TRUE(m.ParseMailText(Crlf("Subject: x\n\nonly\n")));
  EXPECT_EQ(m.GetBodyD().str(), "only\r\n");
  EXPECT_EQ(m.GetBufferD().str(), "Subject: x\r\n\r\nonly\r\n");
}

// The send-type dialog: index 5 gives a detached signature, then an envelope; cancel gives 0.
TEST(MailText, SendTypeChoice) {
  static int pick = 0;
  for (int choice : {1016, 0}) {
    pick = choice;
    SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
      HWND dialog = FindWindowA(nullptr, "送信方法の選択");
      if (!dialog) return;
      KillTimer(nullptr, id);
      if (pick) CheckRadioButton(dialog, 1011, 1017, pick);
      SendMessageA(dialog, WM_COMMAND, pick ? IDOK : IDCANCEL, 0);
    });
    CPtrList codes;
    EXPECT_TRUE(CMailText::SelectSendType(codes));
    std::string got;
    for (POSITION p = codes.GetHeadPosition(); p;)
      got += std::to_string(reinterpret_cast<intptr_t>(codes.GetNext(p))) + " ";
    EXPECT_EQ(got, choice ? "4 1 " : "0 ");
  }
}

// The probe as a user runs it: a message built from files, then parsed with its attachment
// written out; a file name from the message cannot leave the output folder.
TEST(MailText, ProbeBuildAndParse) {
  if (!HavePython()) GTEST_SKIP() << "python3 is missing";
  fs::path dir = Fresh("mailtext-probe");
  std::string pdf(3000, '\0');
  for (size_t i = 0; i < pdf.size(); ++i) pdf[i] = static_cast<char>(i * 13);
  std::ofstream(dir / "f.pdf", std::ios::binary) << pdf;
  std::ofstream(dir / "b.txt", std::ios::binary) << "\xe6\x9c\xac\xe6\x96\x87\n";
  std::string probe = std::string(PEL_BIN_DIR) + "/mailwire-probe ";
  std::string d = dir.string();
  ASSERT_EQ(std::system((probe + "build --subject \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e --to 'a@x, b@x, c@x' --body " + d +
                         "/b.txt --attach " + d + "/f.pdf > " + d + "/m.eml").c_str()),
            0);
  std::string out = Pipe(probe + "parse " + d + "/m.eml --out " + d + "/out", "");
  EXPECT_NE(out.find("Subject: \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n"), std::string::npos) << out;
  EXPECT_NE(out.find("To count: 3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Attachment: f.pdf 3000 bytes\n"), std::string::npos) << out;
  EXPECT_TRUE(Read(dir / "out" / "f.pdf") == pdf);

  std::string script =
      "import email.message, sys\n"
      "m = email.message.EmailMessage()\n"
      "m['Subject'] = 'x'\n"
      "m.set_content('t\\n')\n"
      "m.add_attachment(b'evil', maintype='application', subtype='octet-stream', filename='../escape.bin')\n"
      "open(sys.argv[1], 'wb').write(m.as_bytes())\n";
  std::ofstream(dir / "make.py") << script;
  ASSERT_EQ(std::system(("python3 " + d + "/make.py " + d + "/evil.eml").c_str()), 0);
  out = Pipe(probe + "parse " + d + "/evil.eml --out " + d + "/out2", "");
  EXPECT_TRUE(fs::exists(dir / "out2" / "escape.bin")) << out;
  EXPECT_FALSE(fs::exists(dir / "escape.bin"));

  // A message file of bare line feeds: a text attachment is saved as python3's email saves it,
  // with the file's line ends and without the line end that belongs to the boundary.
  script =
      "import email.message, sys\n"
      "m = email.message.EmailMessage()\n"
      "m['Subject'] = 'x'\n"
      "m.set_content('body\\n')\n"
      "m.add_attachment('one\\ntwo\\n', filename='notes.txt', cte='7bit')\n"
      "m.add_attachment(b'\\r\\nraw\\n', maintype='application', subtype='octet-stream', filename='raw.bin')\n"
      "open(sys.argv[1], 'wb').write(m.as_bytes())\n"
      "for p in m.iter_attachments(): open(sys.argv[2] + '/' + p.get_filename(), 'wb').write(p.get_payload(decode=True))\n";
  std::ofstream(dir / "make.py") << script;
  fs::create_directories(dir / "py");
  ASSERT_EQ(std::system(("python3 " + d + "/make.py " + d + "/lf.eml " + d + "/py").c_str()), 0);
  out = Pipe(probe + "parse " + d + "/lf.eml --out " + d + "/out3", "");
  for (const char* name : {"notes.txt", "raw.bin"})
    EXPECT_EQ(Read(dir / "out3" / name), Read(dir / "py" / name)) << name << "\n" << out;
  fs::remove_all(dir);
}

}  // namespace
