// The node tree's links and walks, the structure parser's records on messages of each shape,
// and the uuencoded-block scanner.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mailwire/nodeparser.h"
#include "mailwire/dataope.h"
#include "mailwire/uuparser.h"
#include "tools.h"

namespace {

// The result goes straight into a tree call as the payload, and the tests never delete it. The
// media type serves as a label to recognise the entry by.
CNodePart* Part(const char* media) {
  CNodePart* p = new CNodePart;
  p->mediaType = media;
  return p;
}

// The payload is cast without a check, so the entry must carry a CNodePart.
std::string Media(const CTreeItem* e) { return static_cast<CNodePart*>(e->payload)->mediaType.str(); }

// Joins the labels in array order. With one-letter media types a whole walk becomes one short
// string, such as "rabwxcd".
std::string Names(const CObArray& a) {
  std::string s;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) s += Media(static_cast<CTreeItem*>(a[i]));
  return s;
}

// An index with no name, negative or past the end, gives an empty string.
TEST(NodeTree, NamesAndRecords) {
  CNodePart p;
  EXPECT_EQ(p.isMime, 1);
  // This spelling is part of the printed format: the probe test at the end compares the same text.
  EXPECT_EQ(CNodePart::GetTypeName(3).str(), "_NodeType_BoudaryEnd");
  EXPECT_TRUE(CNodePart::GetAttrName(5).IsEmpty());
  EXPECT_TRUE(CNodePart::GetAttrName(6).IsEmpty());
  EXPECT_EQ(CNodePart::GetAttrName(4).str(), "_NodeAttr_BinHex");
  EXPECT_TRUE(CNodePart::GetKindName(7).IsEmpty());
  EXPECT_TRUE(CNodePart::GetTypeName(-1).IsEmpty());
  // The explicit length of 9 keeps the zero byte inside the text; without it the view would end
  // after "head".
  CString text{std::string_view("head\0body", 9)}, out;
  // The body claims 100 bytes from offset 4, but the text has 9, so 9 - 4 = 5 bytes can come out.
  p.bodyOffset = 4;
  p.bodyLength = 100;
  p.GetBodyText(text, out);
  EXPECT_EQ(out.GetLength(), 5);  // cut at the text's end, the zero byte kept
  // An offset past the end must also empty the output, which still holds the five bytes of the
  // call before.
  p.bodyOffset = 50;
  p.GetBodyText(text, out);
  EXPECT_TRUE(out.IsEmpty());
}

TEST(NodeTree, LinksWalksCopiesAndRemovals) {
  CTreeList t;
  CObArray a;
  EXPECT_EQ(t.GetFirstRoot(), nullptr);
  // A walk accepts the null root of an empty tree and yields an empty array.
  CTreeList::CollectPreOrder(t.GetFirstRoot(), a);
  EXPECT_EQ(a.GetSize(), 0);
  // Starts non-empty to show that Dump replaces the string instead of appending to it.
  CString dump("x");
  t.Dump(dump);
  EXPECT_TRUE(dump.IsEmpty());

  // The tree ends up as r with children a, b, c, d, where b holds w and x, plus a second root R.
  // Entries go in as r b a d c x w R, so the list order differs from the walks and a mix-up shows.
  CTreeItem* r = t.AddChild(nullptr, Part("r"));
  CTreeItem* b = t.AddChild(r, Part("b"));
  CTreeItem* a1 = t.InsertBefore(b, Part("a"));  // before the first child: the new first child
  CTreeItem* d = t.InsertAfter(b, Part("d"));    // after the last child: no next sibling
  t.InsertAfter(b, Part("c"));
  t.AddChild(b, Part("x"));
  t.AddFirstChild(b, Part("w"));
  t.AddChild(nullptr, Part("R"));
  EXPECT_EQ(r->firstChild, a1);
  EXPECT_EQ(d->next, nullptr);
  std::string back;
  // Follows only the previous links, which a forward walk would not test.
  for (CTreeItem* e = d; e; e = e->previous) back += Media(e);
  EXPECT_EQ(back, "dcba");
  EXPECT_EQ(CTreeList::GetDepth(b->firstChild), 2);

  // The same array serves every walk: each Collect call discards the earlier contents.
  CTreeList::CollectPreOrder(r, a);
  EXPECT_EQ(Names(a), "rabwxcd");
  CTreeList::CollectPreOrder(b, a);  // the start entry's own siblings stay outside
  EXPECT_EQ(Names(a), "bwx");
  CTreeList::CollectPostOrder(r, a);
  EXPECT_EQ(Names(a), "awxbcdr");
  CTreeList::CollectLevelOrder(r, a);
  EXPECT_EQ(Names(a), "rabcdwx");
  // Chain order is the level order reversed, so children come before their parent: rabcdwx becomes
  // xwdcbar.
  CTreeList::CollectChainOrder(r, a);
  EXPECT_EQ(Names(a), "xwdcbar");
  t.GetRoots(a);
  EXPECT_EQ(Names(a), "rR");
  t.GetEntriesAtDepth(2, a);
  EXPECT_EQ(Names(a), "xw");  // list (insertion) order

  t.Dump(dump);
  // The number counts entries in pre-order from 0 and the tabs give the depth: r is 0, a is 1, b
  // is 2, so w is 3 with two tabs.
  EXPECT_NE(dump.str().find("\t\t(3)Node-"), std::string::npos) << dump.str();
  EXPECT_NE(dump.str().find("---w-------_NodeType_None------_NodeAttr_None---_NodeKind_None\n"), std::string::npos);
  EXPECT_EQ(dump.str().rfind("(0)Node-", 0), 0u);

  CTreeList copy(t);
  ASSERT_EQ(copy.GetCount(), t.GetCount());
  copy.GetRoots(a);
  EXPECT_EQ(Names(a), "rR");
  CObArray ca;
  CTreeList::CollectPreOrder(static_cast<CTreeItem*>(a[0]), ca);
  EXPECT_EQ(Names(ca), "rabwxcd");
  // Equal contents but another object: the copy has nodes of its own and does not share the
  // payloads.
  EXPECT_NE(static_cast<CTreeItem*>(ca[0])->payload, r->payload);

  CTreeList sub;
  // The copied entry becomes a root, so its parent link must be null and its siblings a, c and d
  // stay behind.
  t.CopySubtree(b, sub);
  CTreeList::CollectPreOrder(sub.GetFirstRoot(), a);
  EXPECT_EQ(Names(a), "bwx");
  EXPECT_EQ(sub.GetFirstRoot()->parent, nullptr);

  // Removing b takes w and x with it, so the count falls from 8 to 5.
  t.RemoveAt(b);  // a middle sibling: its neighbours are linked to each other
  EXPECT_EQ(a1->next->previous, a1);
  EXPECT_EQ(Media(a1->next), "c");
  EXPECT_EQ(t.GetCount(), 5);
  t.RemoveAt(a1);
  EXPECT_EQ(Media(r->firstChild), "c");
  // Only c and d are left under r; r itself stays, and with R that makes 2.
  t.RemoveChildren(r);
  EXPECT_EQ(r->firstChild, nullptr);
  EXPECT_EQ(t.GetCount(), 2);
  // Replaces the payload in place, so the entry pointer r stays valid.
  t.SetAt(r, Part("s"));
  EXPECT_EQ(Media(r), "s");
}

// Nesting costs heap, not stack: a chain far deeper than the stack could hold in recursion.
TEST(NodeTree, DeepChainsWalkCopyAndFree) {
  const int depth = 200000;
  CTreeList t;
  CTreeItem* e = nullptr;
  // Each new entry is the parent of the next; the null at the start makes the first one the root.
  // At the end e is the deepest entry, which post-order must visit first.
  for (int i = 0; i < depth; ++i) e = t.AddChild(e, Part("n"));
  CObArray a;
  CTreeList::CollectPreOrder(t.GetFirstRoot(), a);
  EXPECT_EQ(a.GetSize(), depth);
  CTreeList::CollectPostOrder(t.GetFirstRoot(), a);
  EXPECT_EQ(a[0], e);
  CTreeList::CollectChainOrder(t.GetFirstRoot(), a);
  EXPECT_EQ(a.GetSize(), depth);
  CTreeList copy(t);
  EXPECT_EQ(copy.GetCount(), depth);
  copy.RemoveAt(copy.GetFirstRoot());
  EXPECT_EQ(copy.GetCount(), 0);
}


// Parses a message and gives one "depth type attribute media-type" line for each entry, in list
// order rather than by a walk. Parsing replaces what the tree held, so a test can pass the same
// tree again. The check is an EXPECT because gtest's ASSERT macros need a function that returns
// void.
std::vector<std::string> ParseShape(const std::string& message, CTreeList& tree) {
  CNodePartParser parser;
  EXPECT_EQ(parser.ParseMailText(CString(std::string_view(message)), tree), 1);
  std::vector<std::string> lines;
  CTreeItem* root = tree.GetFirstRoot();
  for (POSITION p = tree.GetHeadPosition(); p;) {
    CTreeItem* e = tree.GetNext(p);
    CNodePart* n = static_cast<CNodePart*>(e->payload);
    lines.push_back(std::to_string(CTreeList::GetDepth(e)) + " " + std::to_string(n->nodeType) + " " +
                    std::to_string(n->nodeAttr) + " " + n->mediaType.str());
  }
  (void)root;
  return lines;
}

TEST(NodeParser, MixedWithEncapsulatedMessage) {
  // Tries the delimiter rules: "--Ab" inside a line and the longer "--Abc" are body text, trailing
  // spaces after "--Ab" are allowed, and "--Ab--" closes.
  std::string m =
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"Ab\"\r\n\r\npreamble\r\n"
      "--Ab\r\nContent-Type: text/plain\r\n\r\nhello --Ab not here\r\n"
      "--Ab  \r\nContent-Type: message/rfc822\r\n\r\n"
      "Subject: inner\r\n\r\ninner body\r\n--Abc\r\n"
      "--Ab--\r\nepilogue\r\n";
  CTreeList tree;
  std::vector<std::string> shape = ParseShape(m, tree);
  // The closing delimiter has an entry of its own, type 3 with no media type, which holds the
  // epilogue.
  std::vector<std::string> want = {"0 1 2 multipart/mixed", "1 2 2 text/plain", "1 2 1 message/rfc822",
                                   "2 1 3 text/plain", "1 3 2 "};
  EXPECT_EQ(shape, want);  // a header without Content-Type is text/plain, MIME field or not
  POSITION p = tree.GetHeadPosition();
  // GetNext moves p on, so these five reads must stay in the order of the list above.
  CNodePart* root = static_cast<CNodePart*>(tree.GetNext(p)->payload);
  CNodePart* text = static_cast<CNodePart*>(tree.GetNext(p)->payload);
  CNodePart* rfc = static_cast<CNodePart*>(tree.GetNext(p)->payload);
  CNodePart* inner = static_cast<CNodePart*>(tree.GetNext(p)->payload);
  CNodePart* end = static_cast<CNodePart*>(tree.GetNext(p)->payload);
  // Nodes hold offsets and lengths, not text, so the getters need the same bytes that were parsed.
  CString s{std::string_view(m)}, out;
  EXPECT_EQ(root->boundary.str(), "Ab");
  root->GetBodyText(s, out);
  EXPECT_EQ(out.str(), "preamble\r\n");
  text->GetBodyText(s, out);
  EXPECT_EQ(out.str(), "hello --Ab not here\r\n");  // the CR LF before the delimiter stays
  text->GetHeaderText(s, out);
  // A part's header begins at its delimiter line and stops before the empty line.
  EXPECT_EQ(out.str(), "--Ab\r\nContent-Type: text/plain\r\n");
  EXPECT_EQ(text->delimiter.str(), "Ab");
  // The enclosed message is a child entry, so the message/rfc822 part has no body itself.
  EXPECT_EQ(rfc->bodyLength, 0);
  inner->GetBodyText(s, out);
  EXPECT_EQ(out.str(), "inner body\r\n--Abc\r\n");  // a longer line is no delimiter
  // The enclosed header has no MIME-Version field, and that clears the flag a new node starts
  // with.
  EXPECT_EQ(inner->isMime, 0);
  EXPECT_TRUE(end->mediaType.IsEmpty());
  end->GetBodyText(s, out);
  EXPECT_EQ(out.str(), "epilogue\r\n");
  CString dump;
  tree.Dump(dump);
  EXPECT_NE(dump.str().find("\t\t(3)Node-"), std::string::npos) << dump.str();
}

TEST(NodeParser, PlainNestedDigestAndBroken) {
  CTreeList tree;
  CNodePartParser parser;
  // Empty text returns 0 and adds no entry.
  EXPECT_EQ(parser.ParseMailText(CString(), tree), 0);
  EXPECT_EQ(tree.GetCount(), 0);

  std::vector<std::string> bare = {"0 1 3 text/plain"};
  EXPECT_EQ(ParseShape("Subject: x\r\nno empty line", tree), bare);
  CNodePart* r = static_cast<CNodePart*>(tree.GetHead()->payload);
  EXPECT_EQ(r->isMime, 0);
  EXPECT_EQ(r->itemCount, 1);
  // With no empty line the whole text is header: 12 bytes for the first line with its CR LF and 13
  // for the rest.
  EXPECT_EQ(r->headerLength, 25);

  std::vector<std::string> plain = {"0 1 3 text/plain"};
  // Without MIME-Version the attribute is 3, even when Content-Type and a transfer encoding are
  // given.
  EXPECT_EQ(ParseShape("Content-Type: text/plain\r\nContent-Transfer-Encoding: 8bit\r\n\r\nbody", tree), plain);

  // After "--IN--" the next "--OUT" must continue the outer multipart, so the last part is back at
  // depth 1. Each closing entry sits at the depth of the parts it closes.
  std::string nested =
      "Content-Type: multipart/mixed; boundary=OUT\r\n\r\n"
      "--OUT\r\nContent-Type: multipart/alternative; boundary=IN\r\n\r\n"
      "--IN\r\n\r\na\r\n--IN\r\nContent-Type: text/html\r\n\r\nb\r\n--IN--\r\n"
      "--OUT\r\nContent-Type: application/mac-binhex40\r\n\r\nx\r\n--OUT--\r\n";
  std::vector<std::string> want = {"0 1 3 multipart/mixed", "1 2 2 multipart/alternative", "2 2 2 text/plain",
                                   "2 2 2 text/html",       "2 3 2 ",                      "1 2 4 application/mac-binhex40",
                                   "1 3 2 "};
  EXPECT_EQ(ParseShape(nested, tree), want);

  // Inside a digest a part without Content-Type defaults to message/rfc822, not text/plain, so the
  // empty line after "--D" is followed by an enclosed header.
  std::string digest =
      "MIME-Version: 1.0\r\nContent-Type: multipart/digest; boundary=D\r\n\r\n"
      "--D\r\n\r\nSubject: one\r\n\r\n1\r\n--D\r\n\r\nSubject: two\r\n\r\n2\r\n--D--\r\n";
  std::vector<std::string> dig = {"0 1 2 multipart/digest", "1 2 1 message/rfc822", "2 1 3 text/plain",
                                  "1 2 1 message/rfc822",   "2 1 3 text/plain",             "1 3 2 "};
  EXPECT_EQ(ParseShape(digest, tree), dig);

  // An unclosed multipart: the rest is the last part's body.
  std::vector<std::string> open = {"0 1 3 multipart/mixed", "1 2 2 text/plain"};
  // The last "--Q" has no line end and adds no entry.
  EXPECT_EQ(ParseShape("Content-Type: multipart/mixed; boundary=Q\r\n\r\n--Q\r\n\r\nrest\r\n--Q", tree), open);
}

TEST(NodeParser, DeepNestingParsesWithoutRecursion) {
  const int depth = 10000;
  std::string m = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b0\r\n\r\n";
  // Level i opens with its parent's delimiter and declares its own boundary. Nothing is closed, so
  // there are no closing entries and the count is exactly depth.
  for (int i = 1; i < depth; ++i)
    m += "--b" + std::to_string(i - 1) + "\r\nContent-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\r\n\r\n";
  CTreeList tree;
  CNodePartParser parser;
  ASSERT_EQ(parser.ParseMailText(CString(std::string_view(m)), tree), 1);
  EXPECT_EQ(tree.GetCount(), depth);
  CObArray a;
  CTreeList::CollectPreOrder(tree.GetFirstRoot(), a);
  EXPECT_EQ(a.GetSize(), depth);
  CTreeList::CollectPostOrder(tree.GetFirstRoot(), a);
  EXPECT_EQ(a.GetSize(), depth);
  CTreeList copy(tree);
  EXPECT_EQ(copy.GetCount(), depth);
}

TEST(UUEncodeParser, BlocksAndTheTextAround) {
  CUUEncodeParser p;
  // The surrounding text counts as item 0, so text without a block gives 1.
  EXPECT_EQ(p.CountItems("no blocks\r\n"), 1);
  // "#" is 35 - 32 = 3 data bytes, the four characters after it carry them, and the lone backquote
  // is the zero-length line that ends the data.
  std::string block = "begin 644 a.txt\r\n#86)C\r\n`\r\nend\r\n";  // "abc"
  // The second block spells its keywords in other cases: matching ignores case, while the fields
  // keep the spelling found.
  std::string text = "before\r\n" + block + "mid\r\nBEGIN 600 b.bin\r\n#86)C\r\n`\r\nEnd\r\nafter";
  p.Parse(CString(std::string_view(text)));
  ASSERT_EQ(p.GetCount(), 3);
  EXPECT_EQ(p.GetDecodedData(1).str(), "abc");
  EXPECT_EQ(p.GetFileName(1).str(), "a.txt");
  EXPECT_EQ(p.GetFileName(2).str(), "b.bin");
  // The field number comes first and the item second. Field 2 is the mode, and field 5 is the
  // closing line with its CR LF.
  EXPECT_EQ(p.GetField(2, 2).str(), "600");
  EXPECT_EQ(p.GetField(5, 2).str(), "End\r\n");
  EXPECT_EQ(p.GetData(0).str(), "before\r\nmid\r\nafter");
  // Decoded data stands between the kept begin and end lines. The zero-length line is gone and no
  // line break is added, hence "abcend".
  EXPECT_EQ(p.GetText().str(), "before\r\nbegin 644 a.txt\r\nabcend\r\nmid\r\nBEGIN 600 b.bin\r\nabcEnd\r\nafter");
  // Not blocks: no name field, a begin inside a line, a wrong closing line (and nothing after it).
  for (const char* bad : {"begin 644\r\n#86)C\r\n`\r\nend\r\n", "x begin 644 a\r\n#86)C\r\n`\r\nend\r\n",
                          "begin 644 a\r\n#86)C\r\nend\r\n"}) {
    EXPECT_EQ(p.CountItems(bad), 1) << bad;
  }
}

// Blocks written by sharutils' uuencode inside a text come out byte for byte.
TEST(UUEncodeParser, BlocksOfTheRealTool) {
  // The tool is optional on the machine, so its absence skips the test instead of failing it.
  if (std::system("command -v uuencode >/dev/null 2>&1") != 0) GTEST_SKIP() << "sharutils is not installed";
  std::string data(3000, '\0');
  unsigned seed = 7;
  // A fixed seed gives the same bytes on every run, and unsigned overflow wraps by definition. At
  // 45 bytes a line, 3000 bytes end in a short line of 30, and the 100-byte block in one of 10,
  // which is no multiple of three.
  for (char& c : data) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
  std::string a = Pipe("uuencode one.bin", data), b = Pipe("uuencode two.bin", data.substr(0, 100));
  CString text;
  // uuencode writes bare line feeds, so the text is brought to CR LF before parsing.
  CDataOpe::NormalizeCrLf(text, CString(std::string_view("Hello,\n\n" + a + "\nand\n" + b + "bye\n")));
  CUUEncodeParser p;
  p.Parse(text);
  ASSERT_EQ(p.GetCount(), 3);
  EXPECT_EQ(p.GetFileName(1).str(), "one.bin");
  EXPECT_EQ(p.GetDecodedData(1).str(), data);
  EXPECT_EQ(p.GetDecodedData(2).str(), data.substr(0, 100));
  // Only the text around the blocks is left, with its empty lines.
  EXPECT_EQ(p.GetData(0).str(), "Hello,\r\n\r\n\r\nand\r\nbye\r\n");
}

}  // namespace

namespace {

// The probe as a user runs it: the part tree of a saved message (bare line feeds) and a header
// value's words.
TEST(NodeParser, ProbeTreeAndWords) {
  std::string probe = std::string(PEL_BIN_DIR) + "/mailwire-probe ";
  std::string dump = Pipe(probe + "tree " + PEL_TEST_DATA_DIR + "/mime/mixed-rfc822.eml", "");
  // The closing entry has an empty media type, so the dashes on both sides of it run together.
  EXPECT_EQ(dump,
            "(0)Node-0---multipart/mixed-------_NodeType_Default------_NodeAttr_Default---_NodeKind_None\n"
            "\t(1)Node-1---text/plain-------_NodeType_BoudaryStart------_NodeAttr_Default---_NodeKind_None\n"
            "\t(2)Node-2---message/rfc822-------_NodeType_BoudaryStart------_NodeAttr_HeaderOnly---_NodeKind_None\n"
            "\t\t(3)Node-3---text/plain-------_NodeType_Default------_NodeAttr_UUEncode---_NodeKind_None\n"
            "\t(4)Node-4----------_NodeType_BoudaryEnd------_NodeAttr_Default---_NodeKind_None\n");
  // The single quotes stop the shell from treating the question marks as a file pattern.
  EXPECT_EQ(Pipe(probe + "decode-words '=?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?='", ""), "\x93\xfa\x96\x7b\x8c\xea\n");
}

}  // namespace
