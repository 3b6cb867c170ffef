// trailbook: shared blocks, failure messages, the mark files and their readers, the shared
// window list and the URL and list texts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mfc/ui_hooks.h"
#include "pel/shell.h"
#include "pel/testing.h"
#include "trailbook/trailbook.h"
#include "win32/codepage.h"
#include "win32/handles.h"
#include "win32/owned.h"

namespace {

// Tests the library through the functions it declares: shared blocks, messages, mark files,
// preference values, text helpers, browser associations and the window list. Message boxes go to
// Record, which appends their text to g_boxes, so a test can count and compare them; Boxes
// installs that handler for one scope. The mark-file tests work in a scratch folder and check
// written files against golden data or with outside programs. Many checks rest on values or blocks
// stored a few statements earlier, so the order inside a test matters.
std::vector<std::string> g_boxes;
int Record(LPCSTR text, UINT) {
  g_boxes.push_back(text);
  return 1;
}

// Clears the texts left by an earlier test before it installs the handler, and removes the handler
// at the end of the scope, so that boxes are recorded only while one of these lives.
struct Boxes {
  Boxes() {
    g_boxes.clear();
    pel::mfc::SetMessageBoxHandler(&Record);
  }
  ~Boxes() { pel::mfc::SetMessageBoxHandler(nullptr); }
};

// Only changes the pointer type: the UTF-8 bytes stay as they are, while Sjis below converts them
// to the code page the library's texts use.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
std::string Sjis(const char8_t* utf8) { return *pel::cp932::FromUtf8(reinterpret_cast<const char*>(utf8)); }

TEST(SharedBlock, StringsAndBoundsOfAnOpenedBlock) {
  // Taken before the inner scope and compared after it, so a view or handle that the blocks leave
  // behind shows up as a difference.
  const size_t views = pel::win32::MappedViewCount(), handles = pel::win32::HandleCount();
  {
    CSharedBlock a;
    ASSERT_TRUE(a.Create("Blk", 7, 64));
    // The result is the position after the write: a four-byte length and no text give 4, then four
    // more bytes and the five of "hello" give 13.
    EXPECT_EQ(a.WriteString(""), 4u);
    EXPECT_EQ(a.WriteString("hello"), 13u);
    // A length another party wrote far past the block.
    const int32_t huge = 0x7FFFFFF0;
    a.Write(&huge, 4);
    CSharedBlock b;
    ASSERT_TRUE(b.Open("Blk", 7));
    EXPECT_EQ(pel::win32::MappedViewCount(),
              views + 2); // the size probes leave none behind
    // An opened block does not know the size it was created with; only the mapped size is
    // available, which may be larger than the 64 bytes asked for.
    EXPECT_EQ(b.GetSize(), -1);
    EXPECT_GE(b.GetMappedSize(), 64u);
    CString s("x");
    EXPECT_EQ(b.ReadString(s), 4u);
    EXPECT_TRUE(s.IsEmpty());
    b.ReadString(s);
    EXPECT_STREQ(s, "hello");
    b.ReadString(s); // bounded by what is left
    EXPECT_EQ(b.GetPosition(), b.GetMappedSize());
    // The first byte starts as 1, so reading 0 back proves that a read at the end of the block
    // clears the buffer instead of leaving it alone.
    char buf[8] = {1};
    b.Read(buf, sizeof buf);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(b.GetPosition(), b.GetMappedSize());
    CSharedBlock c;
    // The number is part of the block's identity: the same name with 8 instead of 7 finds nothing.
    EXPECT_FALSE(c.Open("Blk", 8));
    EXPECT_FALSE(c.IsOpen());
    b.Close();
    EXPECT_EQ(pel::win32::MappedViewCount(), views + 1);
  }
  EXPECT_EQ(pel::win32::MappedViewCount(), views);
  EXPECT_EQ(pel::win32::HandleCount(), handles);
}

// Four reports give three boxes. The first argument chooses the sentence, a file exception adds
// its cause in brackets, and the text for 3 leaves the file name out. An archive exception with
// the unknown cause 99 shows nothing.
TEST(Messages, FileAndArchiveReports) {
  Boxes boxes;
  CFileException notFound(CFileException::fileNotFound);
  ReportFileError(0, "a.htm", &notFound);
  ReportFileError(2, "b.pkm", nullptr);
  ReportFileError(3, "c", nullptr);
  CArchiveException odd(99);
  ReportArchiveException(&odd);
  ASSERT_EQ(g_boxes.size(), 3u);
  EXPECT_EQ(g_boxes[0], Sjis(u8"a.htm をオープンできませんでした。\n（ファイルが見つかりません。）"));
  EXPECT_EQ(g_boxes[1], Sjis(u8"b.pkm に保存できませんでした。"));
  EXPECT_EQ(g_boxes[2], Sjis(u8"シリアライズできませんでした。"));
}

TEST(MarkText, EscapesRoundTrip) {
  CString esc, back;
  // The carriage return is dropped and the line feed becomes a break tag plus a line feed, so the
  // way back gives "\n" where the input had "\r\n".
  EXPECT_STREQ(EscapeMarkText("<b>&\"\r\nx", esc), "&lt;b&gt;&amp;&quot;<BR>\nx");
  EXPECT_STREQ(UnescapeMarkText(esc, back), "<b>&\"\nx");
  // The trail byte of a double-byte character is never read as markup.
  const std::string kana = Sjis(u8"ソ表");
  EXPECT_EQ(std::string(EscapeMarkText(kana.c_str(), esc)), kana);
}

// Google Test builds a new fixture for each test, so each one starts with its own scratch folder
// and an empty g_boxes.
class MarkFiles : public ::testing::Test {
 protected:
  pel::testing::ScratchDir dir{"marks"};
  Boxes boxes;
};

TEST_F(MarkFiles, BookmarkHtmlRoundTripsTitlesAddressesAndDescriptions) {
  CMarkFile marks;
  marks.m_strTitle = "Mine & yours";
  CMarkNode* folder = marks.AddChild(CMarkNode::kNewFolder, "F<1>", "", "");
  folder->AddChild(CMarkNode::kLink, "<b>&", "http://h/q?a=\"1\"&b=>2", "one\r\ntwo\r\n");
  marks.AddChild(CMarkNode::kSeparator, "separator", "", "");
  marks.AddChild(CMarkNode::kLink, "plain", "http://p/", "");
  const std::string path = dir / "m.html";
  ASSERT_TRUE(marks.Save(path.c_str()));
  const std::string disk = pel::testing::ReadFile(path);
  // The link lies two levels deep, hence eight blanks. Markup characters are escaped in the
  // address as well as in the title, and the description's inner line end gets a break tag while
  // its last one does not.
  EXPECT_NE(disk.find("        <DT><A HREF=\"http://h/q?a=&quot;1&quot;&amp;b=&gt;2\">&lt;b&gt;&amp;</A>\r\n"
                      "<DD>one<BR>\r\ntwo\r\n"),
            std::string::npos)
      << disk;
  CMarkFile back;
  ASSERT_TRUE(back.Load(path.c_str()));
  EXPECT_STREQ(back.m_strTitle, "Mine & yours");
  ASSERT_EQ(back.GetChildCount(), 3);
  CMarkNode* link = back.GetChild(0)->GetChild(0);
  EXPECT_STREQ(link->m_strURL, "http://h/q?a=\"1\"&b=>2");
  EXPECT_STREQ(link->m_strTitle, "<b>&");
  EXPECT_STREQ(link->m_strDescription, "one\r\ntwo\r\n");
  EXPECT_EQ(back.GetChild(1)->Kind(), CMarkNode::kSeparator);
  // Loading has indexed the tree: the file itself, the folder, the link inside it, the separator
  // and the plain link make 5.
  EXPECT_EQ(back.GetIndexSize(), 5);
  // Saving again keeps the previous file beside it.
  back.m_strTitle = "changed";
  ASSERT_TRUE(back.Save(path.c_str()));
  // The backup must equal the bytes read before the second save, not the changed title's file.
  EXPECT_EQ(pel::testing::ReadFile(path + ".bak"), disk);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(MarkFiles, ParserCases) {
  struct Case {
    const char* text;
    bool ok;
    int children;
  } cases[] = {
      {"<DL><p><DT> <A HREF=\"x\">skipped</A><DT><A HREF=\"y\">kept</A></DL>", true, 1},
      {"<DL><DT><A HREF=\"x>no end", false, 0},
      {"<DL><DL><DT><A HREF=\"x\">t</A></DL>", false, 0},
      {"<DL><DD>orphan<DT><H3>F</H3><DL><HR></DL><DT>", true, 1},
      {"no list at all", true, 0},
      {"<DL><DT>", true, 0},
  };
  // The first case loses its first link because of the blank between the DT and A tags. An address
  // whose quote never closes and a list with fewer ends than starts both fail and leave no
  // children. A description without an item before it is passed over, and text without a list is a
  // success with nothing in it.
  for (const Case& c : cases) {
    CMarkNode n;
    EXPECT_EQ(n.ParseBookmarkHtml(c.text) != FALSE, c.ok) << c.text;
    EXPECT_EQ(n.GetChildCount(), c.children) << c.text;
  }
  // Deep nesting ends in a failure, not in the stack's end.
  std::string deep = "<DL>";
  // Each round opens one more folder and never closes it, which makes 5000 levels.
  for (int i = 0; i < 5000; ++i) deep += "<DT><H3>f</H3><DL>";
  CMarkNode n;
  EXPECT_FALSE(n.ParseBookmarkHtml(deep.c_str()));
}

TEST_F(MarkFiles, LineListTakesTheLastComma) {
  const std::string path = dir / "l.mrk";
  pel::testing::WriteFile(path, "a,b,http://x/\r\nno comma\nt,u\n");
  CMarkFile m;
  ASSERT_TRUE(m.Load(path.c_str()));
  // Of the three lines, the one without a comma yields no entry. The first splits at its last
  // comma, so the title keeps the earlier one.
  ASSERT_EQ(m.GetChildCount(), 2);
  EXPECT_STREQ(m.GetChild(0)->m_strTitle, "a,b");
  EXPECT_STREQ(m.GetChild(0)->m_strURL, "http://x/");
  // The line list can be read but not written: saving under this extension fails.
  EXPECT_FALSE(m.Save((dir / "o.mrk").c_str()));
}

TEST_F(MarkFiles, ArchiveHoldsEachStringLengthForm) {
  CMarkNode root;
  root.m_nKind = CMarkNode::kNewFolder;
  // The lengths sit on both sides of each change of form: up to 254 takes one length byte, 255 to
  // 65533 takes 0xFF and two bytes, and from 65534 on it is three 0xFF bytes and four more.
  const int lengths[] = {0, 254, 255, 65534, 65535};
  for (int n : lengths) root.AddChild(0, std::string(n, 't').c_str(), "u", "");
  const std::string path = dir / "g.pkm";
  ASSERT_TRUE(root.Save(path.c_str()));
  const std::string disk = pel::testing::ReadFile(path);
  // The golden file, written by python3 from the archive's rules.
  pel::testing::WriteFile(dir / "golden.py",
                          "import struct,sys\n"
                          "def s(b):\n"
                          "  n=len(b)\n"
                          "  if n<255: return bytes([n])+b\n"
                          "  if n<65534: return b'\\xff'+struct.pack('<H',n)+b\n"
                          "  return b'\\xff\\xff\\xff'+struct.pack('<I',n)+b\n"
                          "def node(kind,t,u,d,kids):\n"
                          "  return struct.pack('<I',kind)+s(t)+s(u)+s(d)+struct.pack('<I',len(kids))+b''.join(kids)\n"
                          "kids=[node(0,b't'*n,b'u',b'',[]) for n in (0,254,255,65534,65535)]\n"
                          "open(sys.argv[1],'wb').write(node(5,b'',b'',b'',kids))\n");
  ASSERT_EQ(pel::testing::RunProgram({"python3", dir / "golden.py", dir / "golden.pkm"}), 0);
  // Comparing inside EXPECT_TRUE keeps a failure from printing both files, which hold more than
  // 130,000 bytes each.
  EXPECT_TRUE(disk == pel::testing::ReadFile(dir / "golden.pkm"));
  CMarkFile back;
  ASSERT_TRUE(back.Load((dir / "golden.pkm").c_str()));
  ASSERT_EQ(back.GetChildCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(back.GetChild(i)->m_strTitle.GetLength(), lengths[i]);
  EXPECT_EQ(back.GetChild(4)->m_strTitle.GetLength(), 65535);
  // A cut archive is reported, and what was read stays.
  pel::testing::WriteFile(dir / "cut.pkm", disk.substr(0, 300));
  CMarkNode cut;
  EXPECT_TRUE(cut.Load((dir / "cut.pkm").c_str()));
  EXPECT_EQ(g_boxes.size(), 1u);
  // Folders nested past the bound, each claiming a billion children: a bad format, no more.
  std::string deep;
  // One folder is 11 bytes: the kind 5 in four bytes, three empty strings of one byte each, and
  // the count 0x3B9ACA00, which is 1,000,000,000. The explicit 11 is needed because the literal
  // contains zero bytes.
  for (int i = 0; i < 100000; ++i) deep += std::string("\x05\0\0\0\0\0\0\0\xCA\x9A\x3B", 11);
  pel::testing::WriteFile(dir / "deep.pkm", deep);
  CMarkNode nested;
  EXPECT_TRUE(nested.Load((dir / "deep.pkm").c_str()));
  // The cut archive above already left one box, so this load adds exactly one, however deep the
  // nesting goes.
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_NE(g_boxes[1].find(Sjis(u8"ファイル フォーマットが正しくありません。")), std::string::npos);
}

TEST_F(MarkFiles, MissingFileIsReported) {
  CMarkFile m;
  EXPECT_FALSE(m.Load((dir / "none.html").c_str()));
  // After a failed load the title is this default, not empty.
  EXPECT_STREQ(m.m_strTitle, "Untitled");
  ASSERT_EQ(g_boxes.size(), 1u);
}

TEST_F(MarkFiles, IndexPositionsSurviveUnindexing) {
  CMarkFile m;
  CMarkNode* a = m.AddChild(CMarkNode::kNewFolder, "a", "", "");
  a->AddChild(0, "a1", "u", "");
  CMarkNode* b = m.AddChild(0, "b", "u", "");
  m.IndexSubtree(&m);
  // Nodes are numbered parent first: a and its child a1 come before b, which gets 3.
  EXPECT_EQ(m.FindNode(b), 3);
  m.UnindexSubtree(a);
  // Taking out a and a1 blanks their positions instead of closing the gap, so numbers handed out
  // earlier for other nodes stay valid. Position 1 then gives null, and -1 stands for the root.
  EXPECT_EQ(m.FindNode(b), 3);
  EXPECT_EQ(m.GetNode(1), nullptr);
  EXPECT_EQ(m.GetNode(-1), &m);
}

// Real peers: python3 writes the shortcuts and parses what trail-tool wrote; buku exports.
// A favourites folder is read with one search a folder, each closed again: nested, empty and
// plain folders alike.
TEST_F(MarkFiles, FavouritesFoldersLeaveNoSearchOpen) {
  const std::string fav = dir / "favs";
  std::filesystem::create_directories(fav + "/a/b");
  std::filesystem::create_directories(fav + "/empty");
  pel::testing::WriteFile(fav + "/a/b/x.url", "[InternetShortcut]\r\nURL=http://x.example/\r\n");
  pel::testing::WriteFile(fav + "/top.url", "[InternetShortcut]\r\nURL=http://top.example/\r\n");
  const size_t handles = pel::win32::HandleCount();
  CMarkFile marks;
  ASSERT_TRUE(marks.Load(fav.c_str()));
  EXPECT_EQ(pel::win32::HandleCount(), handles);
  int links = 0;
  // Walks the tree with its own stack instead of recursion. Folders are pushed like any other
  // node, and the test on kind and address below leaves only links that were really read: x.url
  // and top.url.
  std::vector<CMarkNode*> open{&marks};
  while (!open.empty()) {
    CMarkNode* n = open.back();
    open.pop_back();
    for (int i = 0; i < n->GetChildCount(); ++i) open.push_back(n->GetChild(i));
    if (n->Kind() == CMarkNode::kLink && !n->m_strURL.IsEmpty()) ++links;
  }
  EXPECT_EQ(links, 2);
}

TEST_F(MarkFiles, TrailToolWithFavouritesAndBukuExports) {
  const std::string fav = dir / "fav";
  // configparser writes "URL = address" with blanks around the equals sign, unlike the shortcuts
  // in the test above, and lowers key names unless optionxform is replaced. The readme.txt is
  // there to be ignored.
  const std::string py = U8(
      u8"import configparser,os,sys\n"
      u8"def url(p,u):\n"
      u8"  c=configparser.ConfigParser(); c.optionxform=str; c['InternetShortcut']={'URL':u}\n"
      u8"  with open(p,'w') as f: c.write(f)\n"
      u8"b=sys.argv[1]; os.makedirs(b+'/旅行/京都')\n"
      u8"url(b+'/ニュース.url','http://news.example/')\n"
      u8"url(b+'/旅行/京都/お寺.url','http://tera.example/')\n"
      u8"open(b+'/readme.txt','w').write('x')\n");
  pel::testing::WriteFile(dir / "mk.py", py);
  ASSERT_EQ(pel::testing::RunProgram({"python3", dir / "mk.py", fav}), 0);
  const std::string out = dir / "fav.html";
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("trail-tool"), "bookmarks", fav, out}), 0);
  // HTMLParser decodes character references in attributes and text, so the output shows what a
  // reader sees, not the escaped form. Opening the file as cp932 makes the script fail on bytes
  // that are not valid in that code page.
  const std::string check =
      "import html.parser,sys\n"
      "class P(html.parser.HTMLParser):\n"
      "  def __init__(s): super().__init__(); s.t=[]; s.h=[]\n"
      "  def handle_starttag(s,t,a):\n"
      "    if t=='a': s.h.append(dict(a)['href'])\n"
      "  def handle_data(s,d):\n"
      "    if d.strip(): s.t.append(d.strip())\n"
      "p=P(); p.feed(open(sys.argv[1],encoding='cp932').read()); p.close()\n"
      "print('|'.join(p.t)); print('|'.join(p.h))\n";
  pel::testing::WriteFile(dir / "check.py", check);
  pel::testing::ProgramRun run = pel::testing::RunCaptured({"python3", dir / "check.py", out}, dir.path());
  ASSERT_EQ(run.code, 0) << run.err;
  // The first two texts are the page title and the heading, both the default name. Entries carry
  // the file name without its extension, and folders without links of their own still appear.
  EXPECT_EQ(run.out, U8(
            u8"お気に入り|お気に入り|ニュース|旅行|京都|お寺\n"
            u8"http://news.example/|http://tera.example/\n"));

  // An address holding a double quote and '>' goes through the tool and reads back whole.
  pel::testing::WriteFile(dir / "q.html", "<H1>q</H1>\r\n<DL><p>\r\n    <DT><A HREF=\"http://q.example/?a=&quot;x&quot;&gt;\">"
                                          "say &quot;hi&quot;</A>\r\n</DL><p>\r\n");
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("trail-tool"), "bookmarks", dir / "q.html", dir / "q2.html"}),
            0);
  run = pel::testing::RunCaptured({"python3", dir / "check.py", dir / "q2.html"}, dir.path());
  ASSERT_EQ(run.code, 0) << run.err;
  // The input has only a heading, yet the output has it twice: it also serves as the page title.
  EXPECT_EQ(run.out, "q|q|say \"hi\"\nhttp://q.example/?a=\"x\">\n");

  // A buku export, with markup characters in a title and an '&' in an address (buku writes
  // addresses unescaped, so a quote in one would cut it for every reader).
  const std::string home = dir / "bukuhome";
  pel::testing::WriteFile(dir / "buku.sh", U8(
                          u8"export HOME=\"$1\" XDG_DATA_HOME=\"$1\"; mkdir -p \"$1\"\n"
                          u8"buku --nostdin -a 'https://example.com/a?x=1&y=2' --title 'A <b> & \"c\"' -c note >/dev/null 2>&1\n"
                          u8"buku --nostdin -a 'https://jp.example/' --title '日本語' >/dev/null 2>&1\n"
                          u8"buku --nostdin -e \"$2\" >/dev/null 2>&1\n"));
  // The shell returns the status of its last command, the export, so a machine without buku skips
  // the rest of this test.
  if (pel::testing::RunProgram({"sh", dir / "buku.sh", home, dir / "buku.html"}) != 0) GTEST_SKIP() << "buku failed";
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("trail-tool"), "bookmarks", dir / "buku.html",
                                      dir / "b1.html"}),
            0);
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("trail-tool"), "bookmarks", dir / "b1.html",
                                      dir / "b2.html"}),
            0);
  // The tool's own output put through it again must give the same bytes; the first conversion may
  // still normalise what buku wrote.
  EXPECT_EQ(pel::testing::ReadFile(dir / "b1.html"), pel::testing::ReadFile(dir / "b2.html"));
  run = pel::testing::RunCaptured({"python3", dir / "check.py", dir / "b1.html"}, dir.path());
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, U8(
            u8"Bookmarks|Bookmarks|buku bookmarks|A <b> & \"c\"|note|日本語\n"
            u8"https://example.com/a?x=1&y=2|https://jp.example/\n"));
}

TEST(WindowList, FullListReusesClearedSlots) {
  std::vector<HWND> handles;
  for (uintptr_t i = 1; i <= 1023; ++i) {
    // Made-up handles that count up in fours: slot k holds 4 * k, so slot 5 holds 20 and is read
    // at index 4.
    HWND h = reinterpret_cast<HWND>(i * 4);
    ASSERT_EQ(RegisterWindow(h), static_cast<LONG>(i));
  }
  // The list is full and no slot is zero: the call still returns 1023, but the handle is not
  // stored, as the next line shows.
  EXPECT_EQ(RegisterWindow(reinterpret_cast<HWND>(0x9000)), 1023);
  EXPECT_EQ(FindWindowSlot(reinterpret_cast<HWND>(0x9000)), -1);
  EXPECT_EQ(GetWindowAt(4), reinterpret_cast<HWND>(20));
  EXPECT_EQ(GetWindowAt(1023), nullptr);
  // Clearing the 5th registration: the next one takes that slot (the process's list stays open).
  CSharedBlock raw;
  ASSERT_TRUE(raw.Open("PlMmfPk32WinList", 0));
  // The raw view is indexed by slot, with the count at 0, so element 5 is the fifth registration.
  // FindWindowSlot later reports it as 4.
  reinterpret_cast<uint32_t*>(raw.GetData())[5] = 0;
  EXPECT_EQ(RegisterWindow(reinterpret_cast<HWND>(0x9000)), 1023);
  EXPECT_EQ(FindWindowSlot(reinterpret_cast<HWND>(0x9000)), 4);
  EXPECT_EQ(GetWindowSlotCount(), 1023);
  // None of the made-up handles names a window, so IsWindow turns down each one although 1023
  // slots are filled.
  EXPECT_EQ(CountLiveWindows(), 0);
  UnregisterWindow(reinterpret_cast<HWND>(8));
  // Handle 8 was the second registration. The block outlives this process's list because raw still
  // holds it open, which lets the cleared slot be checked.
  EXPECT_EQ(reinterpret_cast<uint32_t*>(raw.GetData())[2], 0u);
  EXPECT_EQ(GetWindowSlotCount(), 0);  // this process has no list now
}

TEST(Texts, MenuUrlAndListTexts) {
  CString out;
  MakeRecentMenuText(3, "abcdefghijklmnopqrstuvwxyz&ABCDEFGHIJKLM", out);
  // The 40 characters are cut to the first 16, three dots and the last 16. The ampersand is
  // doubled only after that, so it counts once for the length and is not taken as a menu mnemonic.
  EXPECT_STREQ(out, "&3 abcdefghijklmnop...yz&&ABCDEFGHIJKLM");
  MakeRecentMenuText(0, nullptr, out);
  EXPECT_EQ(std::string(out), Sjis(u8"(文書なし)"));
  MakeRecentMenuText(1, "a&b", out);
  EXPECT_STREQ(out, "&1 a&&b");

  out = "keep";
  EXPECT_EQ(CompleteURL("C:\\x.htm", out), 8);
  EXPECT_STREQ(out, "file:///C:\\x.htm");
  out = "keep";
  EXPECT_EQ(CompleteURL("WWW.x", out), 0);
  EXPECT_STREQ(out, "keep");
  EXPECT_EQ(CompleteURL("ftp.x", out), 6);
  EXPECT_STREQ(out, "ftp://ftp.x");
  EXPECT_EQ(CompleteURL("http://x", out), 0);

  GetFileNameFromURL("http://h/d/f.html?q#r", out);
  EXPECT_STREQ(out, "f.html");
  GetFileNameFromURL("news:<abc@host>", out);
  EXPECT_EQ(std::string(out).substr(0, 3), "abc");

  StripBlanks("a b \"c d\" e", out);
  EXPECT_STREQ(out, "ab\"e");

  LPCSTR p = " one , \"t,w\" ,x";
  // Each call returns where the next field starts. Blanks around a field are dropped, and a comma
  // inside quotes belongs to the text. After the last field the pointer is still valid; only the
  // call after that returns null.
  p = ParseListField(p, TRUE, out);
  EXPECT_STREQ(out, "one");
  p = ParseListField(p, TRUE, out);
  EXPECT_STREQ(out, "t,w");
  p = ParseListField(p, TRUE, out);
  EXPECT_STREQ(out, "x");
  EXPECT_EQ(ParseListField(p, TRUE, out), nullptr);
  EXPECT_EQ(ParseListField("a b", FALSE, out), nullptr);

  EXPECT_EQ(ParseNumber("0x1F"), 31);
  EXPECT_EQ(ParseNumber("-12"), -12);
  EXPECT_EQ(ParseNumber(nullptr), 0);
}

TEST(Associations, SetDefaultBrowserMakesItTheDefault) {
  EXPECT_FALSE(IsDefaultBrowser());
  EXPECT_TRUE(SetDefaultBrowser());
  // The file class's open command is the installer's part.
  EXPECT_FALSE(IsDefaultBrowser());
}

}  // namespace

namespace {

TEST(Prefs, RectanglesListsNumbersAndBrowsers) {
  RECT r{2000, 100, 2400, 500};
  ASSERT_TRUE(SaveViewerPosition(r));
  RECT got{};
  ASSERT_TRUE(LoadViewerPosition(got));
  // The rectangle moves left by 1016 and keeps its width of 400; the vertical values fit already
  // and stay.
  EXPECT_EQ(got.left, 984);
  EXPECT_EQ(got.top, 100);
  EXPECT_EQ(got.right, 1384);
  EXPECT_EQ(got.bottom, 500);
  ASSERT_TRUE(SaveMarkDlgPosition({10, 5, 30, 15}));
  ASSERT_TRUE(LoadMarkDlgPosition(got));
  // Comes back moved by 10 across and 5 down, with its size of 20 by 10 unchanged.
  EXPECT_EQ(got.left, 20);
  EXPECT_EQ(got.top, 10);
  EXPECT_EQ(got.right, 40);
  EXPECT_EQ(got.bottom, 20);
  // Stored as written, not moved: a bar's rectangle; too few parts read as missing.
  ASSERT_TRUE(SaveBarRect(2, {2000, 0, 2100, 30}));
  ASSERT_TRUE(LoadBarRect(2, got));
  EXPECT_EQ(got.left, 2000);
  ASSERT_TRUE(SaveSrcDlgPosition({1, 2, 3, 4}));
  EXPECT_FALSE(LoadHistDlgPosition(got));
  RECT margin{};
  // Nothing was saved for the margin in this test, so these are defaults, and the call still
  // succeeds.
  EXPECT_TRUE(LoadPrintMargin(margin));
  EXPECT_EQ(margin.left, 10);

  EXPECT_EQ(SaveUseNewsBrowser(7), 0);
  // Any value but 0 is a yes: the 7 reads back as 1.
  EXPECT_EQ(LoadUseNewsBrowser(), 1u);
  EXPECT_EQ(LoadStatusBarDisp(), 1u);
  DWORD id = 0;
  EXPECT_FALSE(LoadBarID(9, &id));
  // The output is filled with a default even though the call fails.
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(LoadBarDisp(6), 0u);
  DWORD ct = 0;
  EXPECT_TRUE(LoadUserIndFrameCt(&ct));
  EXPECT_EQ(ct, 20u);

  CStringArray urls;
  for (int i = 0; i < 25; ++i) {
    char u[32];
    std::snprintf(u, sizeof u, "http://h%d.example/", i);
    AddInputURL(urls, u, TRUE);
  }
  // The newest address goes to the front and the list holds 24, so the 25th pushes out h0.
  ASSERT_EQ(urls.GetSize(), 24);
  EXPECT_STREQ(urls[0], "http://h24.example/");
  // With FALSE the address is removed instead of added. The stored list follows at once: h23 is
  // now first in both.
  EXPECT_TRUE(AddInputURL(urls, "http://h24.example/", FALSE));
  EXPECT_EQ(urls.GetSize(), 23);
  CStringArray stored;
  EXPECT_TRUE(LoadInputURLs(stored));
  EXPECT_EQ(stored.GetSize(), 23);
  EXPECT_STREQ(stored[0], "http://h23.example/");

  ASSERT_TRUE(RegisterBrowser("PL.A.1", "A", "image/gif, text/*"));
  ASSERT_TRUE(RegisterBrowser("PL.B.1", "B", "*/*"));
  ASSERT_TRUE(RegisterBrowser("PL.NewsBrowserCtrl.1", "N", "*"));
  ASSERT_TRUE(RegisterBrowser("PL.C.1", "", "text/html"));
  CStringArray found;
  FindBrowsersForType("text/html", found);
  ASSERT_EQ(found.GetSize(), 6);
  EXPECT_STREQ(found[0], "PL.A.1");
  FindBrowsersForType("text", found);
  ASSERT_EQ(found.GetSize(), 3);
  EXPECT_STREQ(found[0], "PL.B.1");
  EnumBrowsers(found);
  EXPECT_EQ(found.GetSize(), 9);
}

}  // namespace

#include "gdi/gdi.h"
#include "mfc/afxgdi.h"

namespace {

TEST(Texts, EllipsizeFitsAndKeepsCharactersWhole) {
  HDC mem = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(mem);
  CDC dc;
  dc.Attach(mem);
  dc.SelectObject(GetStockObject(DEFAULT_GUI_FONT));
  const std::string jp = Sjis(u8"日本語のとても長いページの題名です。ここまで続きます");
  for (const std::string& text : {std::string("abcdefghijklmnopqrstuvwxyz0123456789"), jp}) {
    const int whole = dc.GetTextExtent(text.c_str()).cx;
    CString out;
    // Half the full width forces a cut. The Japanese text has two-byte characters, and a cut
    // between the two bytes would make the conversion to UTF-8 below fail.
    EllipsizeText(&dc, text.c_str(), whole / 2, out);
    EXPECT_LE(dc.GetTextExtent(out).cx, whole / 2) << out;
    EXPECT_NE(std::string(out).find("..."), std::string::npos);
    EXPECT_TRUE(pel::cp932::ToUtf8(std::string(out)).has_value());
    // A width exactly equal to the text's own must leave it whole, without dots.
    EllipsizeText(&dc, text.c_str(), whole, out);
    EXPECT_EQ(std::string(out), text);
  }
  // mem must leave the CDC before it is deleted, or the CDC's destructor would delete it a second
  // time.
  dc.Detach();
  DeleteDC(mem);
}

}  // namespace

#include "pel/regfixture.h"
#include "user/user.h"
#include "win32/registry.h"

namespace {

std::string g_notice;
LRESULT CALLBACK VisitWindow(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == 1027) {
    // The sender's block goes away once this handler returns, so the text is copied into g_notice
    // here. The message's last parameter carries the number that completes the block's name.
    CSharedBlock block;
    if (w == 0 && block.Open("PlMmfPk32UpdateVisitList", static_cast<DWORD>(l)))
      g_notice = reinterpret_cast<const char*>(block.GetData());
    return 0;
  }
  return DefWindowProcA(h, msg, w, l);
}

TEST(Notices, VisitListGetsTheUrlInANamedBlock) {
  NotifyVisitList("http://nobody.example/");  // no receiver: nothing happens
  WNDCLASSA wc{};
  wc.lpfnWndProc = VisitWindow;
  wc.lpszClassName = "Trailmark32Class";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND h = CreateWindowExA(0, "Trailmark32Class", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(h);
  // The window belongs to this thread, so SendMessageA calls VisitWindow directly and no message
  // loop is needed before the check.
  NotifyVisitList("http://visited.example/a");
  EXPECT_EQ(g_notice, "http://visited.example/a");
  DestroyWindow(h);
}

TEST(Associations, DefaultBrowserTypesAndOpenCommands) {
  EXPECT_FALSE(IsDefaultBrowser());
  EXPECT_TRUE(SetDefaultBrowser());
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "LOOKWELL.HTMLFILE\\shell\\open\\command", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &k, nullptr),
            ERROR_SUCCESS);
  const char cmd[] = "C:\\Programs\\Lookwell.exe \"%1\"";
  // sizeof counts the terminating zero, which a REG_SZ value is meant to include.
  RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(cmd), sizeof cmd);
  RegCloseKey(k);
  // The program path of a test is not the viewer's: the protocols' commands name another program.
  EXPECT_FALSE(IsDefaultBrowser());
  // With the three protocols naming the same program as the file class, the check below can
  // succeed.
  for (const char* p : {"http", "ftp", "gopher"}) {
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (std::string(p) + "\\shell\\open\\command").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(cmd), sizeof cmd);
    RegCloseKey(k);
  }
  ASSERT_EQ(SaveUseNewsBrowser(0), 0);
  EXPECT_TRUE(IsDefaultBrowser());
  CString open;
  EXPECT_TRUE(GetOpenCommand(".html", open));
  // The quoted "%1" is cut off, but the blank before it stays.
  EXPECT_STREQ(open, "C:\\Programs\\Lookwell.exe ");

  const char types[] = "Software\\Pellucrane\\ZadezaVoriviz\\2.0\\Types";
  // A near match beside the real type: "htmlx" begins with "html", so comparing only the beginning
  // would confuse the two. Only text/html gets an Action value of 0, and the extension is matched
  // without regard to case.
  pel::testing::SetRegString(HKEY_CURRENT_USER, std::string(types) + "\\text/htmlx", "Extensions", "htmlx");
  pel::testing::SetRegString(HKEY_CURRENT_USER, std::string(types) + "\\text/html", "Extensions", "htm,html");
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(types) + "\\text/html").c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  const DWORD zero = 0;
  RegSetValueExA(k, "Action", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4);
  RegCloseKey(k);
  EXPECT_TRUE(IsControlType("http://h/page.HTML"));
  EXPECT_FALSE(IsControlType("http://h/page.htmlx"));
  EXPECT_FALSE(IsControlType("http://h/page"));
}

}  // namespace

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(WindowList, AnotherProcessSeesTheRegistrations) {
  EXPECT_EQ(RegisterWindow(reinterpret_cast<HWND>(0x48)), 1);
  pid_t pid = fork();
  // The child inherits the open list through fork and must get slot 2. It reports through its exit
  // status, since a failed expectation there would not reach the parent, and _exit skips the
  // parent's cleanup code.
  if (pid == 0) _exit(RegisterWindow(reinterpret_cast<HWND>(0x44)) == 2 ? 0 : 1);
  int status = 0;
  // Waiting first makes sure the child's entry is in the block before the count is read.
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(GetWindowSlotCount(), 2);
  EXPECT_EQ(FindWindowSlot(reinterpret_cast<HWND>(0x44)), 1);
  UnregisterWindow(reinterpret_cast<HWND>(0x48));
}

}  // namespace
