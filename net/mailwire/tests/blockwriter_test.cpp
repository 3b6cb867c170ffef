// The message writer: top-level types, header fields and defaults, the encoding choice, and
// whole messages read by python3's email package and munpack as a receiver would.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <string>

#include "mailwire/blockwriter.h"
#include "tools.h"
#include "win32/crtrand.h"

namespace {

CBlockMail* Block(const char* type, const std::string& body, const char* file = "") {
  CBlockMail* b = new CBlockMail;
  b->strPartType = type;
  b->strPartContent = CString(std::string_view(body));
  b->strFileName = file;
  b->strTargetName = file;
  return b;
}

struct Message {
  CObList roots, mains, attachments;
  CRootMail* root = new CRootMail;
  Message() { roots.AddTail(root); }
  ~Message() {
    for (CObList* l : {&roots, &mains, &attachments})
      for (POSITION p = l->GetHeadPosition(); p;) delete l->GetNext(p);
  }
  void Group(std::initializer_list<CBlockMail*> blocks) {
    CMainMail* g = new CMainMail;
    for (CBlockMail* b : blocks) g->m_records.AddTail(b);
    mains.AddTail(g);
  }
  std::string Build(CTreeList& tree) {
    CString out;
    CBlockWriter writer;
    EXPECT_TRUE(writer.Build(roots, mains, attachments, tree, out));
    return out.str();
  }
};

std::string HeaderOf(const std::string& text) { return text.substr(0, text.find("\r\n\r\n") + 2); }

TEST(BlockWriter, EncodingChoice) {
  struct Case {
    const char* type;
    std::string body;
    int code, charset;
  } cases[] = {
      {"text/plain", "", 2, 1},
      {"text/plain", "plain\r\n", 2, 1},
      {"text/plain", "日本語\r\n", 2, 11},
      {"text/plain", std::string(999, 'a') + "\r\n", 5, 1},
      {"text/plain", std::string(2000, 'a'), 2, 1},  // a last line without its end is not measured
      {"image/gif", "GIF89a", 5, 0},
      {"text/plain", std::string("a\0b", 3), 5, 0},
  };
  for (const Case& c : cases) {
    int code = -1, charset = -1;
    CBlockWriter::ChooseEncoding(c.type, CString(std::string_view(c.body)), code, charset);
    EXPECT_EQ(code, c.code) << c.type << " " << c.body.size();
    EXPECT_EQ(charset, c.charset) << c.type << " " << c.body.size();
  }
}

TEST(BlockWriter, SinglePartHeadersAndDefaults) {
  Message m;
  m.root->iHeaderMode = 0;
  m.root->strSubject = "Hello";
  m.root->strFrom = "Me <me@example.org>";
  m.root->arrFieldNames.Add("X-Mailer");
  m.root->arrFieldValues.Add("Own 1.0");
  m.root->arrFieldNames.Add("Date");
  m.root->arrFieldValues.Add("Thu, 01 Jan 1970 00:00:00 +0000");
  m.root->arrFieldNames.Add("subject");
  m.root->arrFieldValues.Add("dropped");
  CBlockMail* b = Block("text/plain", "日本語です\r\n");
  b->strContentID = "<id@x>";
  m.Group({b});
  CTreeList tree;
  std::string text = m.Build(tree);
  std::string h = HeaderOf(text);
  EXPECT_EQ(h.rfind("MIME-Version: 1.0\r\nSubject: Hello\r\nFrom: Me <me@example.org>\r\nX-Mailer: Own 1.0\r\n", 0), 0u) << h;
  // The given Date is dropped, a new one written (other fields may hold any digits).
  EXPECT_EQ(h.find("01 Jan 1970"), std::string::npos) << h;
  EXPECT_NE(h.find("\r\nDate: "), std::string::npos);
  EXPECT_NE(h.find("@example.org>\r\n"), std::string::npos);  // the Message-ID's domain
  EXPECT_NE(h.find("X-Priority: 3(Normal)\r\nContent-Type: text/plain; charset=iso-2022-jp\r\nContent-ID: <id@x>\r\n"),
            std::string::npos) << h;
  EXPECT_EQ(h.find("Content-Transfer-Encoding"), std::string::npos);
  EXPECT_EQ(h.find("dropped"), std::string::npos);
  EXPECT_NE(text.find("\x1b$B"), std::string::npos);
  ASSERT_EQ(tree.GetCount(), 1);

  Message kept;
  kept.root->iHeaderMode = 2;
  kept.root->arrFieldNames.Add("X-Own");
  kept.root->arrFieldValues.Add(" value ");
  kept.Group({Block("", "x\r\n")});
  h = HeaderOf(kept.Build(tree));
  // No defaults; without a content type the body counts as data.
  EXPECT_EQ(h, "MIME-Version: 1.0\r\nX-Own: value\r\nContent-Transfer-Encoding: Base64\r\n");
}

// The date items of an id shaped <NN{ticks}AA{5 digits}{5 digits}.{12 digits}@example.org>;
// empty when the id has another shape.
std::string IdDate(const std::string& id) {
  auto digits = [&](size_t from, size_t to) {
    if (to > id.size() || from >= to) return false;
    for (size_t i = from; i < to; ++i)
      if (id[i] < '0' || id[i] > '9') return false;
    return true;
  };
  const std::string tail = "@example.org>";
  const size_t aa = id.find("AA"), dot = id.find('.');
  if (id.rfind("<NN", 0) != 0 || aa == std::string::npos || !digits(3, aa) || dot != aa + 12 ||
      !digits(aa + 2, dot) || id.size() != dot + 13 + tail.size() || !digits(dot + 1, dot + 13) ||
      id.compare(dot + 13, std::string::npos, tail) != 0)
    return std::string();
  return id.substr(dot + 1, 12);
}

// The id's date items: the local time when it can be read, else the third to eighth random
// numbers of the id's own draw.
TEST(BlockWriter, MessageIdWithAndWithoutLocalTime) {
  struct tm local {};
  local.tm_year = 98;
  local.tm_mon = 11;
  local.tm_mday = 24;
  local.tm_hour = 7;
  local.tm_min = 5;
  local.tm_sec = 9;
  std::string id = CBlockWriter::MakeMessageId("Me <me@example.org>", &local).str();
  EXPECT_EQ(IdDate(id), "981224070509") << id;

  pel::win32::SRand(4242);
  unsigned long n[10];
  for (unsigned long& v : n) v = static_cast<unsigned long>(pel::win32::Rand() / 32768.0 * 999999);
  pel::win32::SRand(4242);
  id = CBlockWriter::MakeMessageId("me@example.org", nullptr).str();
  char expected[16];
  std::snprintf(expected, sizeof expected, "%02lu%02lu%02lu%02lu%02lu%02lu", n[2] % 100, n[3] % 100, n[4] % 100,
                n[5] % 100, n[6] % 100, n[7] % 100);
  EXPECT_EQ(IdDate(id), expected) << id;
  // The usual road reads the clock: today's date in the id.
  std::time_t now = std::time(nullptr);
  localtime_r(&now, &local);
  std::snprintf(expected, sizeof expected, "%02d%02d%02d", local.tm_year % 100, local.tm_mon + 1, local.tm_mday);
  id = CBlockWriter::MakeMessageId("me@example.org").str();
  ASSERT_EQ(IdDate(id).size(), 12u) << id;
  EXPECT_EQ(IdDate(id).substr(0, 6), expected);
}

// A multipart message through python3's email package and munpack.
TEST(BlockWriter, MultipartReadByPeers) {
  namespace fs = std::filesystem;
  if (std::system("python3 -c 'import email' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is missing";
  std::string gif = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
                    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
  std::string subject;
  for (int i = 0; i < 100; ++i) subject += "件名";
  std::string japanese = "日本語のテキストです。\r\nこんにちは、世界。\r\n";
  Message m;
  m.root->iHeaderMode = 0;
  m.root->strSubject = CString(std::string_view(subject));
  m.root->strFrom = "me@example.org";
  m.Group({Block("text/plain", japanese)});
  m.Group({Block("text/html", "<p>page</p>\r\n"), Block("image/gif", gif, "in.gif")});
  m.attachments.AddTail(Block("image/gif", gif, "pic.gif"));
  CTreeList tree;
  std::string text = m.Build(tree);
  fs::path dir = fs::path(::testing::TempDir()) / "writer-peer";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "m.eml", std::ios::binary) << text;
  std::ofstream(dir / "subject", std::ios::binary) << subject;
  std::ofstream(dir / "text", std::ios::binary) << japanese;
  std::ofstream(dir / "pic", std::ios::binary) << gif;
  std::string script =
      "import email, email.policy, sys\n"
      "d = sys.argv[1]\n"
      "raw = open(d + '/m.eml', 'rb').read()\n"
      "m = email.message_from_bytes(raw, policy=email.policy.default)\n"
      "print(' '.join(p.get_content_type() for p in m.walk()))\n"
      "print(str(m['subject']) == open(d + '/subject', 'rb').read().decode('cp932'))\n"
      "t = [p for p in m.walk() if p.get_content_type() == 'text/plain'][0]\n"
      "print(t.get_payload(decode=True).decode('iso-2022-jp').encode('cp932') + b'\\r\\n' == open(d + '/text', 'rb').read())\n"
      "a = [p for p in m.walk() if p.get_filename() == 'pic.gif'][0]\n"
      "print(a.get_payload(decode=True) == open(d + '/pic', 'rb').read())\n"
      "print(max(len(l) for l in raw.split(b'\\r\\n')) <= 998, all(len(w) <= 75 for w in raw.split() if w.startswith(b'=?')))\n";
  std::ofstream(dir / "check.py") << script;
  std::string result = Pipe("python3 " + (dir / "check.py").string() + " " + dir.string(), "");
  EXPECT_EQ(result,
            "multipart/mixed multipart/alternative text/plain multipart/related text/html image/gif image/gif\n"
            "True\nTrue\nTrue\nTrue True\n");
  if (std::system("command -v munpack >/dev/null 2>&1") == 0) {
    std::system(("cd " + dir.string() + " && munpack -q m.eml >/dev/null 2>&1").c_str());
    std::ifstream back(dir / "pic.gif", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), gif);
  }
  fs::remove_all(dir);
  // The tree parsed back: mixed > alternative > (text, related > (html, gif)), then the attachment.
  CString dump;
  tree.Dump(dump);
  EXPECT_NE(dump.str().find("\t\t\t(6)Node-"), std::string::npos) << dump.str();
}

}  // namespace
