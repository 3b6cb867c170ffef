// Rendering: header fields and display headers, the body's parts and their HTML, and the
// whole road through nwr-tool checked against python3's email package and munpack.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include <string>
#include <vector>

#include "codes.h"
#include "newsrender/newsrender.h"
#include "pel/testing.h"
#include "table.h"
#include "win32/registry.h"

namespace {

void SetType(const std::string& type, int action, const char* extensions) {
  HKEY key;
  std::string path = "Software\\Pellucrane\\ZadezaVoriviz\\2.0\\Types\\" + type;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), &key), 0);
  if (action >= 0) {
    DWORD v = static_cast<DWORD>(action);
    RegSetValueExA(key, "Action", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  }
  if (extensions)
    RegSetValueExA(key, "Extensions", 0, REG_SZ, reinterpret_cast<const BYTE*>(extensions),
                   static_cast<DWORD>(std::strlen(extensions) + 1));
  RegCloseKey(key);
}

struct Rendering {
  int handle = 0;
  std::string header, shortHeader, body;
};

std::string FileBody(int h, const char* part) {
  char path[1024];
  if (!NWRGetFileName(h, part, path, sizeof path, nullptr, 1)) return "<no file>";
  std::string all = pel::testing::ReadFile(path);
  return all.substr(static_cast<size_t>(NWRGetBodyPos(h, part)));
}

Rendering Render(const std::string& url, const std::string& article) {
  Rendering r;
  r.handle = NWROpen(url.c_str());
  EXPECT_GT(r.handle, 0);
  NWRSetData(r.handle, reinterpret_cast<const unsigned char*>(article.data()), static_cast<int>(article.size()));
  EXPECT_EQ(NWRSetData(r.handle, nullptr, 0), 1);
  char buf[16384];
  NWRGetDisplayHeader(r.handle, nullptr, buf, sizeof buf);
  r.header = buf;
  NWRSetShowHeader(0);
  NWRGetDisplayHeader(r.handle, nullptr, buf, sizeof buf);
  r.shortHeader = buf;
  NWRSetShowHeader(1);
  r.body = FileBody(r.handle, nullptr);
  return r;
}

const std::string kJis = "\x1B$B$\"$$\x1B(B";
const std::string kSjis = "\x82\xA0\x82\xA2";

}  // namespace

TEST(Header, FieldsBecomeDisplayRows) {
  std::string article = "VornNews Cache Data Format\r\n220 0 article\r\nFrom: =?ISO-2022-JP?B?" + nwr::Base64(kJis) +
                        "?= <a@b>\r\nSubject: =?ISO-2022-JP?B?" + nwr::Base64(kJis) +
                        "?=\r\nReferences: <r1@x>\r\n <r2@y>\r\nNewsgroups: fj.a, fj.b \r\nDate: today\r\n"
                        "Message-ID: <m@x>\r\nno colon here\r\n\r\ntext\r\n";
  Rendering r = Render("hdr", article);
  EXPECT_NE(r.header.find("<b> " + kSjis + "</b>"), std::string::npos) << r.header;
  EXPECT_NE(r.shortHeader.find("<b> " + kSjis + "</b>"), std::string::npos);
  EXPECT_NE(r.shortHeader.find(kSjis + " &lt;a@b&gt;"), std::string::npos);
  EXPECT_EQ(r.shortHeader.find("References"), std::string::npos);
  EXPECT_NE(r.header.find("&lt;<a href=\"news:r1@x\">r1@x</a>&gt; &lt;<a href=\"news:r2@y\">r2@y</a>&gt;"),
            std::string::npos);
  EXPECT_NE(r.header.find("<a href=\"news:fj.a\">fj.a</a>, <a href=\"news:fj.b\">fj.b</a></td>"), std::string::npos);
  EXPECT_NE(r.header.find("<tr><td></td><td>no colon here</td></tr>"), std::string::npos);
  // The header text keeps the lines as read, the five text fields decoded; the news store's
  // own lines appear nowhere.
  char path[1024];
  ASSERT_EQ(NWRGetFileName(r.handle, nullptr, path, sizeof path, nullptr, 1), 1);
  std::string file = pel::testing::ReadFile(path);
  EXPECT_EQ(file.rfind("From: " + kSjis + " <a@b>\r\nSubject: " + kSjis + "\r\nReferences: <r1@x> <r2@y>\r\n", 0), 0u)
      << file;
  for (const std::string& s : {file, r.header, r.body}) {
    EXPECT_EQ(s.find("VornNews"), std::string::npos);
    EXPECT_EQ(s.find("220 0 article"), std::string::npos);
  }
}

TEST(Header, TransferEncodingIsTheLastWord) {
  struct Case {
    const char* value;
    int code;
  } cases[] = {{"7bit base64", 1}, {"base64 7bit", 3}, {"x-unknown", 0}, {"Quoted-Printable", 5}, {"x-uue", 2}};
  int n = 0;
  for (const Case& c : cases) {
    std::string key = "cte" + std::to_string(n++);
    Render(key, std::string("Content-Type: application/x-thing\r\nContent-Transfer-Encoding: ") + c.value +
                    "\r\n\r\nQUJD\r\n");
    EXPECT_EQ(nwr::Table::Get().parts.at(key)->encoding, c.code) << c.value;
  }
}

TEST(Body, AnArticleStartingEmptyIsAnEmbeddedMessage) {
  Rendering r = Render("dummy", "\r\nSubject: inner\r\n\r\ninner text\r\n");
  char type[64];
  NWRGetContentType(r.handle, nullptr, type, sizeof type);
  EXPECT_STREQ(type, "message/newsDummy");
  EXPECT_NE(r.body.find("<b> inner</b>"), std::string::npos) << r.body;
  EXPECT_NE(r.body.find("<pre>inner text</pre>"), std::string::npos);
}

TEST(Body, MultipartPartsShownByTheirTypes) {
  SetType("text/plain", 0, nullptr);
  SetType("image/gif", 0, "gif");
  std::string gif = nwr::Base64(std::string("GIF89a\x01\x02", 8));
  std::string article =
      "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\npreamble line\r\n"
      "This is a multi-part message in MIME format.\r\n--XX\r\nContent-Type: text/plain\r\n\r\nhello <you>\r\n"
      "--XX\r\nContent-Type: image/gif\r\nContent-Transfer-Encoding: base64\r\n\r\n" + gif +
      "\r\n--XX\r\nContent-Type: image/gif; name=att.gif\r\nContent-Transfer-Encoding: base64\r\n"
      "Content-Disposition: attachment\r\n\r\n" + gif + "\r\n--XX\r\n\r\nno header\r\n--XX--\r\nepilogue\r\n";
  Rendering r = Render("mp", article);
  size_t pre = r.body.find("preamble line");
  size_t text = r.body.find("<!--hr--><br><pre>hello &lt;you&gt;</pre><br>");
  size_t img = r.body.find("<img src=\"news:mp?part=1.2\">");
  size_t table = r.body.find("<a href=\"news:mp?part=1.3\">Part 1.3</a>");
  EXPECT_LT(pre, text);
  EXPECT_LT(text, img);
  EXPECT_LT(img, table);
  EXPECT_NE(table, std::string::npos) << r.body;
  EXPECT_NE(r.body.find("<b>Name:</b></td><td>att.gif</td>"), std::string::npos);
  EXPECT_NE(r.body.find("<b>Encoding:</b></td><td>base64</td>"), std::string::npos);
  EXPECT_EQ(r.body.find("This is a multi-part"), std::string::npos);
  EXPECT_EQ(r.body.find("epilogue"), std::string::npos);
  EXPECT_NE(r.body.find("<pre>no header</pre>"), std::string::npos);
  // The GIF part's file took the registered suffix and holds the decoded bytes.
  char path[1024];
  ASSERT_EQ(NWRGetFileName(r.handle, "1.2", path, sizeof path, nullptr, 1), 1);
  EXPECT_TRUE(std::string(path).ends_with(".gif")) << path;
  EXPECT_EQ(FileBody(r.handle, "1.2"), std::string("GIF89a\x01\x02", 8));
  EXPECT_EQ(NWRGetOriginalFileName(r.handle, "1.3", path, sizeof path), 1);
  EXPECT_STREQ(path, "att.gif");
  // Without the Action value every typed part gets its table.
  SetType("text/plain", 1, nullptr);
  Rendering again = Render("mp2", article);
  EXPECT_NE(again.body.find("Part 1.1"), std::string::npos);
}

TEST(Body, PartWithoutAnythingKnownShowsNoHeaderRow) {
  std::string article = "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\nContent-Type: message/rfc822\r\n\r\n"
                        "Subject: in\r\n\r\ninside\r\n--B--\r\n";
  Rendering r = Render("nohdr", article);
  EXPECT_NE(r.body.find("<b>Type:</b></td><td>message/rfc822</td>"), std::string::npos) << r.body;
  // The embedded message's own file holds its display header and body.
  std::string inner = FileBody(r.handle, "1.1");
  EXPECT_NE(inner.find("<b> in</b>"), std::string::npos) << inner;
  EXPECT_NE(inner.find("<pre>inside</pre>"), std::string::npos);
  Rendering bare = Render("uunames", "Subject: x\r\n\r\nbegin 644 data.zz\r\n#86)C\r\n`\r\nend\r\n");
  EXPECT_NE(bare.body.find("<b>Name:</b></td><td>data.zz</td>"), std::string::npos) << bare.body;
  EXPECT_NE(bare.body.find("x-uuencode"), std::string::npos);
  EXPECT_EQ(FileBody(bare.handle, "1.2"), "abc");
  // A line that only begins with the word stays text.
  Rendering text = Render("beginword", "Subject: x\r\n\r\nBeginning of the text\r\nend\r\n");
  EXPECT_NE(text.body.find("<pre>Beginning of the text\r\nend</pre>"), std::string::npos) << text.body;
}

TEST(Body, DeepNestingIsBounded) {
  std::string article;
  for (int i = 0; i < 5000; ++i) article += "\r\n";
  article += "x\r\n";
  Rendering r = Render("deep", article);
  EXPECT_NE(r.body.find("x"), std::string::npos);
}

namespace {

// The peer script, run as a user runs nwr-tool; skipped where a peer is missing.
void RunPeers(const char* what, const char* option = nullptr) {
  if (access("/usr/bin/munpack", X_OK) != 0 || access("/usr/bin/uuencode", X_OK) != 0)
    GTEST_SKIP() << "munpack or uuencode is missing (scripts/setup installs mpack and sharutils)";
  pel::testing::ScratchDir work("nwr");
  pel::testing::ScratchDir run("nwrrun");
  std::vector<std::string> argv = {"python3", pel::testing::DataPath("peers.py"), pel::testing::BinPath("nwr-tool"),
                                   work.path(), what};
  if (option) argv.push_back(option);
  pel::testing::ProgramRun result = pel::testing::RunCaptured(argv, run.path());
  EXPECT_EQ(result.code, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "ok\n") << result.err;
}

}  // namespace

TEST(Peers, PartFilesDecodeAsPythonAndMunpackDo) { RunPeers("parts"); }

TEST(Peers, HostileArticlesRenderNoLiveMarkup) {
  RunPeers("hostile");
  SetType("text/plain", 0, "txt");
  SetType("text/html", 0, "htm,html");
  RunPeers("hostile", "shown");
}

TEST(Peers, ComposedPostingParsesBack) { RunPeers("compose"); }
