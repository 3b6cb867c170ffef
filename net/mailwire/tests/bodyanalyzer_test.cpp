// The body analyzer on messages of each shape, and on the MIME messages of python3's test
// suite, whose parts it must group in the order python3's email walk() gives them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mailwire/bodyanalyzer.h"
#include "mailwire/dataope.h"
#include "mailwire/nodeparser.h"
#include "tools.h"

namespace {

struct Result {
  CTreeList tree;
  CObList groups, mains, attachments;
  CPtrArray mainNodes;
  int count = -1;
  ~Result() {
    for (CObList* l : {&groups, &mains, &attachments}) CBodyAnalyzer::ClearGroups(*l);
  }
  std::string Types(const CObList& list) const {
    std::string s;
    for (POSITION p = list.GetHeadPosition(); p;) {
      const CPartPtrList* g = static_cast<const CPartPtrList*>(list.GetNext(p));
      s += "[";
      for (POSITION q = g->m_list.GetHeadPosition(); q;)
        s += CBodyAnalyzer::GetNodeInfo(static_cast<CTreeItem*>(g->m_list.GetNext(q)))->mediaType.str() + " ";
      s += "]";
    }
    return s;
  }
};

void Analyze(const std::string& text, Result& r) {
  CNodePartParser parser;
  CString normal;
  CDataOpe::NormalizeCrLf(normal, CString(std::string_view(text)));
  parser.ParseMailText(normal, r.tree);
  CBodyAnalyzer analyzer;
  analyzer.Analyze(r.tree, r.groups, r.mains, r.attachments, r.mainNodes, r.count);
}

TEST(BodyAnalyzer, ShapesOfMessages) {
  {
    Result r;
    Analyze("Subject: x\r\n\r\nbody\r\n", r);
    EXPECT_EQ(r.Types(r.mains), "[text/plain ]");  // no MIME field: text/plain all the same
    EXPECT_EQ(r.Types(r.attachments), "");
    EXPECT_EQ(r.count, 0);
  }
  {
    Result r;
    Analyze("MIME-Version: 1.0\nContent-Type: multipart/alternative; boundary=A\n\n--A\nContent-Type: text/plain\n\n"
            "p\n--A\nContent-Type: text/html\n\n<p>\n--A--\n",
            r);
    EXPECT_EQ(r.Types(r.mains), "[text/plain ][text/html ]");
    ASSERT_EQ(r.mainNodes.GetSize(), 1);
    EXPECT_EQ(CBodyAnalyzer::GetNodeInfo(static_cast<CTreeItem*>(r.mainNodes[0]))->mediaType.str(), "text/html");
  }
  {
    Result r;
    Analyze("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=M\n\n--M\nContent-Type: text/plain\n\nt\n"
            "--M\nContent-Type: multipart/related; boundary=R\n\n--R\nContent-Type: text/html\n\nh\n--R\n"
            "Content-Type: image/gif\n\ng1\n--R\nContent-Type: image/png\n\ng2\n--R--\n"
            "--M\nContent-Type: image/gif; name=a.gif\n\nx\n--M--\n",
            r);
    EXPECT_EQ(r.Types(r.mains), "[text/plain ]");
    EXPECT_EQ(r.Types(r.attachments), "[text/html image/gif image/png ][image/gif ]");
    EXPECT_EQ(r.count, 4);
    CTreeItem* last = nullptr;
    for (POSITION p = r.tree.GetHeadPosition(); p;) last = r.tree.GetNext(p);
    EXPECT_EQ(CBodyAnalyzer::GetNodeInfo(last->previous)->nodeKind, 2);  // the picture before the end line
  }
  {
    // A body text with two uuencoded files: among the main groups and once among the attachments.
    Result r;
    std::string block = "begin 644 a\n#86)C\n`\nend\n";
    Analyze("Subject: u\n\ntext\n" + block + block, r);
    EXPECT_EQ(r.Types(r.mains), "[text/plain ]");
    EXPECT_EQ(r.Types(r.attachments), "[text/plain ]");
    EXPECT_EQ(r.count, 2);
  }
}

TEST(BodyAnalyzer, DeepNestingCostsNoStack) {
  std::string m = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b0\r\n\r\n";
  for (int i = 1; i < 10000; ++i)
    m += "--b" + std::to_string(i - 1) + "\r\nContent-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\r\n\r\n";
  m += "--b9999\r\nContent-Type: text/plain\r\n\r\nleaf\r\n";
  Result r;
  Analyze(m, r);
  EXPECT_EQ(r.Types(r.mains), "[text/plain ]");
}

// python3's walk() order of the leaf parts against the analyzer's groups, message by message.
TEST(BodyAnalyzer, FollowsPythonWalkOrder) {
  namespace fs = std::filesystem;
  fs::path data = "/usr/lib/python3.11/test/test_email/data";
  if (!fs::exists(data)) GTEST_SKIP() << "libpython3.11-testsuite is not installed (scripts/packages/mailmime.txt)";
  std::string script =
      "import email, sys, glob\n"
      "for f in sorted(glob.glob(sys.argv[1] + '/msg_*.txt')):\n"
      "  m = email.message_from_bytes(open(f, 'rb').read())\n"
      "  if not m.is_multipart(): continue\n"
      "  leaves = [p.get_content_type() for p in m.walk() if not p.is_multipart()]\n"
      "  ok = not any(p.defects for p in m.walk()) and not any(p.get_content_type().startswith('message/') for p in m.walk())\n"
      "  print(f + (' = ' if ok else ' ~ ') + ' '.join(leaves))\n";
  std::string path = ::testing::TempDir() + "/walk.py";
  std::ofstream(path) << script;
  std::string listing = Pipe("python3 " + path + " " + data.string(), "");
  std::remove(path.c_str());
  int checked = 0, compared = 0;
  for (size_t at = 0, lf; (lf = listing.find('\n', at)) != std::string::npos; at = lf + 1) {
    std::string line = listing.substr(at, lf - at);
    std::string file = line.substr(0, line.find(' '));
    ++checked;
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    Result r;
    Analyze(text, r);
    // Groups in order of their first parts, every part in at most one group, in parse order.
    int last = -1;
    std::vector<int> seen;
    for (POSITION p = r.groups.GetHeadPosition(); p;) {
      const CPartPtrList* g = static_cast<const CPartPtrList*>(r.groups.GetNext(p));
      int first = static_cast<CTreeItem*>(g->m_list.GetHead())->serial;
      EXPECT_GT(first, last) << file;
      last = first;
      for (POSITION q = g->m_list.GetHeadPosition(); q;) seen.push_back(static_cast<CTreeItem*>(g->m_list.GetNext(q))->serial);
    }
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << file;
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << file;
    // Each group's first part is one of python's leaves, in python's order, where python reads
    // the parts as this parser does (no encapsulated messages, no leaf it could not split).
    // Left out: messages python3 finds defects in or reads as encapsulated messages, and the one
    // whose boundary is an RFC 2231 parameter ("boundary*="), which this parser does not read.
    std::string leaves = line.substr(line.find(' ') + 3) + " ";
    if (line.find(" = ") == std::string::npos || file.find("msg_33") != std::string::npos) continue;
    ++compared;
    size_t from = 0;
    for (POSITION p = r.groups.GetHeadPosition(); p;) {
      const CPartPtrList* g = static_cast<const CPartPtrList*>(r.groups.GetNext(p));
      std::string media = CBodyAnalyzer::GetNodeInfo(static_cast<CTreeItem*>(g->m_list.GetHead()))->mediaType.str();
      size_t hit = leaves.find(media + " ", from);
      EXPECT_NE(hit, std::string::npos) << file << ": " << media << " not after " << from << " in " << leaves;
      if (hit != std::string::npos) from = hit + media.size();
    }
  }
  EXPECT_GE(checked, 20);
  EXPECT_GE(compared, 10) << compared;
  std::printf("%d multipart messages, %d compared with walk()\n", checked, compared);
}

}  // namespace
