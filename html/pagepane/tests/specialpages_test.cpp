// Pages the control makes itself: images opened as pages from nginx on 127.0.0.1, and the files
// into which scripts write the pages they open (the pages themselves: docobj_test.cpp).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "loadhelpers.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmscript.h"
#include "win32/filesystem.h"

namespace {

// ---- images opened as pages

int32_t StateOf(CHtmImageData* image) {
  EnterCriticalSection(&image->m_lock);
  const int32_t s = image->m_state;
  LeaveCriticalSection(&image->m_lock);
  return s;
}

class ImagePages : public Loading {
 protected:
  void SetUp() override {
    Loading::SetUp();
    CHtmImageCache::Get().Clear();
  }
  std::vector<CHtmImageElement*> Images() {
    std::vector<CHtmImageElement*> out;
    for (CHtmNode* n = Top().m_document.FirstNode(); n; n = n->m_pNext)
      if (auto* e = dynamic_cast<CHtmImageElement*>(n)) out.push_back(e);
    return out;
  }
  // Text nodes of the page, which an image page has none of.
  int TextNodes() {
    int n = 0;
    for (CHtmNode* node = Top().m_document.FirstNode(); node; node = node->m_pNext)
      if (node->GetText() && *node->GetText()) ++n;
    return n;
  }
  pel::testing::ScratchDir scratch{"imgpages"};
};

struct ImageCase {
  const char* format;  // ImageMagick's
  const char* geometry;
  const char* path;  // served as; nginx's type follows the name or the folder
  const char* type;
  bool text;  // the access manager hands text on with CR LF line ends
};

// A GIF, a JPEG and an XBM address opened as a page: the page is that one image, decoded from
// every byte the server sent (the first block pushed back, never lost), at its natural size;
// the control reports the image's address and type as the page's. The GIF comes rate-limited,
// in many blocks.
TEST_F(ImagePages, AnImageAddressShowsTheImageAloneFromItsFirstByte) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "convert is missing (imagemagick)";
  NEED_NGINX();
  const ImageCase cases[] = {
      {"gif", "160x120", "/slow/p.gif", "image/gif", false},
      {"jpeg", "160x120", "/asjpeg/p.jpg", "image/jpeg", false},
      {"xbm", "64x48", "/p.xbm", "image/x-xbitmap", true},  // the decoder's limit is 5625 pixels
  };
  std::vector<std::pair<std::string, std::string>> files{{"page.html", "<p>before"}};
  for (const ImageCase& c : cases) {
    const std::string made = scratch.path() + "/made." + c.format;
    // Noise keeps the file large enough for several blocks.
    const std::string command = std::string("convert -size ") + c.geometry + " xc:gray +noise Random " +
                                (std::string(c.format) == "xbm" ? "-monochrome " : "") + c.format + ":" + made +
                                " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    files.emplace_back(c.path + 1, pel::testing::ReadFile(made));
  }
  ASSERT_TRUE(server.Serve(files));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const ImageCase& c = cases[i];
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(Load(server.Url("/page.html")));
    ASSERT_EQ(TextNodes(), 1);
    ASSERT_TRUE(Load(server.Url(c.path)));
    std::vector<CHtmImageElement*> e = Images();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(TextNodes(), 0) << "the page before is gone";
    EXPECT_EQ(e[0]->m_dwFlags & 2, 2u) << "a whole-page image";
    ASSERT_NE(e[0]->GetImage(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return (StateOf(e[0]->GetImage()) & 2) != 0; }, 20000));
    const std::string& sent = files[i + 1].second;
    const size_t lines = c.text ? size_t(std::count(sent.begin(), sent.end(), '\n')) : 0;
    EXPECT_EQ(e[0]->GetImage()->m_received, sent.size() + lines) << "every byte, the first block too";
    EXPECT_EQ(StateOf(e[0]->GetImage()), kHtmImageDecoded);
    e[0]->UpdateSize();
    EXPECT_EQ(std::to_string(e[0]->m_width.value) + "x" + std::to_string(e[0]->m_height.value), c.geometry);
    EXPECT_EQ(server.Requests(c.path), 1) << "the page's own request feeds the image";
    EXPECT_EQ(control.m_strPageURL, server.Url(c.path));
    EXPECT_EQ(control.m_strPageType, c.type);
    EXPECT_EQ(Top().m_document.m_strAddress, server.Url(c.path));
  }
  EXPECT_TRUE(WaitCleanupAccess());
}

// ---- the page files

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

std::string Extension(const std::string& name) { return name.substr(name.rfind('.') + 1); }

// HTML gets a base line whose address cannot end its attribute; any other type none. The files
// are the user's alone, in the private temporary folder, and go with their object.
TEST(ScriptPageFile, KindsBaseLineAndFileOnDisk) {
  const char* url = "http://h.test/a?x=1&y=\"2\"<b>";
  const std::string base = "<base href=\"http://h.test/a?x=1&amp;y=&quot;2&quot;&lt;b&gt;\">";
  EXPECT_EQ(HtmScriptPageFile::BaseLine(url), base);
  struct Case {
    const char* type;
    const char* kind;
    std::string begins;
  } cases[] = {{"text/html", "htm", base}, {"TEXT/HTML", "htm", base}, {"text/plain", "txt", ""},
               {"text/css", "txt", ""},     {nullptr, "txt", ""}};
  std::string folder;
  ASSERT_TRUE(pel::win32::fs::PrivateTempFolder(&folder));
  std::string gone;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type ? c.type : "(none)");
    HtmScriptPageFile page;
    ASSERT_TRUE(page.Open(c.type, url));
    EXPECT_STREQ(page.Kind(), c.kind);
    EXPECT_EQ(Extension(page.Name()), c.kind);
    EXPECT_TRUE(StartsWith(page.Name(), folder)) << page.Name();
    struct stat st {};
    ASSERT_EQ(stat(page.Name(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(page.Write("<p>x\0y", 6));
    EXPECT_TRUE(page.Write("z", -1));
    std::string text;
    ASSERT_TRUE(page.ReadAll(&text));
    EXPECT_EQ(text, c.begins + std::string("<p>x\0yz", 7));
    EXPECT_TRUE(page.IsSameKind(c.type));
    EXPECT_NE(page.IsSameKind(std::string(c.kind) == "htm" ? "text/plain" : "text/html"), true);
    gone = page.Name();
  }
  struct stat st {};
  EXPECT_NE(stat(gone.c_str(), &st), 0) << "deleted with its object";
}

// Opened again with the same kind the file starts empty: a shorter second text leaves no tail
// of the first; the other kind is a new file, the old one deleted.
TEST(ScriptPageFile, RewindShortensAndTheOtherKindIsANewFile) {
  HtmScriptPageFile page;
  ASSERT_TRUE(page.Open("text/html", "http://h.test/"));
  ASSERT_TRUE(page.Write("<p>a long first text of the page", -1));
  ASSERT_TRUE(page.Rewind("http://h.test/two"));
  ASSERT_TRUE(page.Write("<p>b", -1));
  std::string text;
  ASSERT_TRUE(page.ReadAll(&text));
  EXPECT_EQ(text, "<base href=\"http://h.test/two\"><p>b");
  // A rewind after the file was closed (and read) opens it again.
  ASSERT_TRUE(page.Rewind("http://h.test/"));
  ASSERT_TRUE(page.Write("<p>c", -1));
  ASSERT_TRUE(page.ReadAll(&text));
  EXPECT_EQ(text, "<base href=\"http://h.test/\"><p>c");
  const std::string first = page.Name();
  ASSERT_TRUE(page.Open("text/plain", "http://h.test/"));
  EXPECT_NE(page.Name(), first);
  struct stat st {};
  EXPECT_NE(stat(first.c_str(), &st), 0) << "the other kind's file is gone";
  ASSERT_TRUE(page.Rewind("http://h.test/"));
  ASSERT_TRUE(page.ReadAll(&text));
  EXPECT_EQ(text, "");
  // Nothing open: nothing written, and said so.
  HtmScriptPageFile none;
  EXPECT_FALSE(none.Write("x", 1));
  EXPECT_FALSE(none.Rewind("http://h.test/"));
  EXPECT_FALSE(none.ReadAll(&text));
}

}  // namespace
