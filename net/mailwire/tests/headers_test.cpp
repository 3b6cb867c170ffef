// The header field list, the address tokenizer and the containers under them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mailwire/containers.h"
#include "mailwire/mimeheader.h"
#include "mailwire/tokenizer.h"

namespace {

std::string Fields(const CMimeHeader& h) {
  std::string out;
  for (POSITION p = h.GetHeadPosition(); p;) {
    CString name, value;
    h.GetNext(p, name, value);
    out += "[" + name.str() + "|" + value.str() + "]";
  }
  return out;
}

TEST(MimeHeader, ParsesUnfoldsJoinsAndWritesBack) {
  CMimeHeader h;
  h.ParseHeader(
      "--b1\r\nSubject: first\r\n second\r\nReceived: from x\r\n\tby y\r\nreceived: from z\r\nRECEIVED: from w\r\n"
      "To: a@b: c\r\nX-Last: no line end");
  EXPECT_EQ(Fields(h),
            "[--b1|][Subject|first\r\n second][Received|from x\r\n\tby y][received|from z][RECEIVED|from w]"
            "[To|a@b: c][X-Last|no line end]");
  EXPECT_EQ(h.GetValueUnfolded("SUBJECT").str(), "first second");
  EXPECT_EQ(h.GetValuesJoined("Received").str(), "from x\tby y,from z,from w");
  EXPECT_EQ(h.GetCount("received"), 3);
  CString built;
  h.BuildHeader(built);
  EXPECT_EQ(built.str(),
            "--b1\r\nSubject: first\r\n second\r\nReceived: from x\r\n\tby y\r\nreceived: from z\r\nRECEIVED: from w\r\n"
            "To: a@b: c\r\nX-Last: no line end\r\n");
  CString value = "kept";
  EXPECT_FALSE(h.GetValue("Cc", value));
  EXPECT_TRUE(value.IsEmpty());
  EXPECT_TRUE(h.IsValid());
  // Names are looked up through the double-byte-aware lowering: a trail byte 0x41 stays.
  h.AddTail("X-\x83\x41", "v");
  EXPECT_EQ(h.GetCount("x-\x83\x41"), 1);
  EXPECT_EQ(h.GetCount("x-\x83\x61"), 0);
}

TEST(MimeHeader, TheIndexStaysRightThroughEveryChange) {
  CMimeHeader h;
  POSITION a = h.AddTail("To", "1");
  POSITION b = h.AddTail("Cc", "2");
  h.AddHead("to", "0");
  POSITION d = h.AddTail("To", "3");
  struct Step {
    const char* what;
    bool ok;
    std::string fields;
    int to, cc;
  };
  std::vector<Step> steps;
  steps.push_back({"adds", true, Fields(h), static_cast<int>(h.GetCount("TO")), static_cast<int>(h.GetCount("cc"))});
  bool ok = h.SetAt(a, "Cc", "1'");
  steps.push_back({"set to cc", ok, Fields(h), static_cast<int>(h.GetCount("to")), static_cast<int>(h.GetCount("cc"))});
  ok = h.RemoveAt(b);
  steps.push_back({"remove", ok, Fields(h), static_cast<int>(h.GetCount("to")), static_cast<int>(h.GetCount("cc"))});
  ok = h.Remove("TO");
  steps.push_back({"remove name", ok, Fields(h), static_cast<int>(h.GetCount("to")), static_cast<int>(h.GetCount("cc"))});
  ok = h.Remove("to");
  steps.push_back({"again", ok, Fields(h), static_cast<int>(h.GetCount("to")), static_cast<int>(h.GetCount("cc"))});
  (void)d;
  const Step expected[] = {
      {"adds", true, "[to|0][To|1][Cc|2][To|3]", 3, 1},
      {"set to cc", true, "[to|0][Cc|1'][Cc|2][To|3]", 2, 2},
      {"remove", true, "[to|0][Cc|1'][To|3]", 2, 1},
      {"remove name", true, "[Cc|1']", 0, 1},
      {"again", false, "[Cc|1']", 0, 1},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(steps[i].ok, expected[i].ok) << expected[i].what;
    EXPECT_EQ(steps[i].fields, expected[i].fields) << expected[i].what;
    EXPECT_EQ(steps[i].to, expected[i].to) << expected[i].what;
    EXPECT_EQ(steps[i].cc, expected[i].cc) << expected[i].what;
  }
  EXPECT_TRUE(h.IsValid());
  // The index keeps the order of adding: after AddHead it differs from the list's.
  CMimeHeader order;
  order.AddTail("X", "tail");
  order.AddHead("x", "head");
  CStringArray values;
  EXPECT_TRUE(order.GetValues("X", values));
  ASSERT_EQ(values.GetSize(), 2);
  EXPECT_EQ(values[0].str(), "tail");
  CMimeHeader copy(order);
  EXPECT_EQ(Fields(copy), "[x|head][X|tail]");
  EXPECT_TRUE(copy.IsValid());
  EXPECT_EQ(copy.GetValue("x").str(), "head");  // a copy adds in list order
}

struct Tok {
  std::string text;
  int kind, offset;
  bool operator==(const Tok&) const = default;
};

TEST(MailTokenizer, TokensWithKindsAndOffsets) {
  struct Case {
    std::string value;
    std::vector<Tok> tokens;
  } cases[] = {
      {"a \"b c\" (d)",
       {{"a", 2, 0}, {"\"", 3, 2}, {"b c", 3, 3}, {"\"", 3, 6}, {"(", 4, 8}, {"d", 4, 9}, {")", 4, 10}, {"", 9, 11}}},
      {"x=\"open", {{"x", 2, 0}, {"=", 7, 1}, {"\"", 2, 2}, {"open", 2, 3}, {"", 9, 7}}},
      {"[1.2", {{"[", 2, 0}, {"1.2", 2, 1}, {"", 9, 4}}},
      {"", {{"", 9, 0}}},
  };
  for (const Case& c : cases) {
    CMailTokenizer t;
    t.Tokenize(c.value.c_str());
    std::vector<Tok> got;
    for (POSITION p = t.GetHeadPosition(); p;) {
      CMailToken* k = t.GetNext(p);
      got.push_back({k->m_strText.str(), k->m_nKind, k->m_nOffset});
    }
    EXPECT_EQ(got, c.tokens) << c.value;
  }
}

TEST(MailTokenizer, AddressesAndTheFirstAddressOfAList) {
  struct Case {
    const char* value;
    std::vector<std::string> addresses;
  } cases[] = {
      {"Taro <taro@example.jp>, hanako@example.jp (Hanako)", {"taro@example.jp", "hanako@example.jp"}},
      {"", {}},
      {"friends: a@b, c@d;", {"friends:a@b", "c@d"}},
      {"\"Yamada, Taro\" <t@y.jp>; <x@y>", {"t@y.jp", "x@y"}},
      {"Taro Yamada", {"TaroYamada"}},
  };
  for (const Case& c : cases) {
    CMailTokenizer t;
    CStringArray got;
    EXPECT_EQ(t.GetAddresses(c.value, got), static_cast<int>(c.addresses.size())) << c.value;
    std::vector<std::string> texts;
    for (INT_PTR i = 0; i < got.GetSize(); ++i) texts.push_back(got[i].str());
    EXPECT_EQ(texts, c.addresses) << c.value;
  }
  struct Split {
    const char* list;
    BOOL ok;
    const char* first;
    const char* rest;
  } splits[] = {
      {"  \"Yamada, Taro\" <t@y.jp>, b@c ", TRUE, "\"Yamada, Taro\" <t@y.jp>", "b@c"},
      {"a@b (x, y), c@d", TRUE, "a@b (x, y)", "c@d"},
      {"a@b (\x95\x5C)), c@d", TRUE, "a@b (\x95\x5C))", "c@d"},
      {"a@b", TRUE, "a@b", ""},
      {"a@b (open, c@d", FALSE, "", "a@b (open, c@d"},
      {"\"open, c@d", FALSE, "", "\"open, c@d"},
      {"a\"b, c", FALSE, "a\"b", "c"},
  };
  for (const Split& s : splits) {
    CMailTokenizer t;
    CString list = s.list, first;
    EXPECT_EQ(t.SplitFirstAddress(list, first), s.ok) << s.list;
    EXPECT_EQ(first.str(), s.first) << s.list;
    EXPECT_EQ(list.str(), s.rest) << s.list;
  }
}

TEST(Containers, OwnedStringsKeepTheirBytes) {
  const CString zero(std::string_view("a\0b", 3));
  CStringPtrArray a;
  EXPECT_EQ(a.Add(zero), 0);
  EXPECT_EQ(a.Add("c", 1), 1);
  EXPECT_EQ(a.GetAt(0).GetLength(), 3);
  CStringPtrArray empty;
  EXPECT_EQ(a.Append(empty), 0);
  EXPECT_EQ(a.GetSize(), 2);
  CStringPtrArray other;
  other.Add("x");
  other.Add("y");
  a.InsertAt(1, other);
  std::string walk;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) walk += a.GetAt(i).str() + "|";
  EXPECT_EQ(walk, std::string("a\0b|x|y|c|", 10));
  a.SetSize(6);
  EXPECT_TRUE(a.GetAt(5).IsEmpty());
  a.SetSize(1);
  CStringPtrArray copy = a;
  EXPECT_EQ(copy.GetAt(0).str(), zero.str());

  CStringPtrList l;
  l.AddTail("b");
  POSITION c = l.AddTail("c");
  CStringPtrList front;
  front.AddTail("x");
  front.AddTail("y");
  l.AddHead(front);
  std::string items;
  for (POSITION p = l.GetHeadPosition(); p;) items += l.GetNext(p).str();
  EXPECT_EQ(items, "xybc");
  EXPECT_EQ(l.Find("c", c), c);  // from the start position itself
  EXPECT_EQ(l.Find("x", c), nullptr);
  EXPECT_EQ(l.Find("x"), l.GetHeadPosition());
  EXPECT_EQ(l.RemoveHead().str(), "x");
  EXPECT_EQ(l.FindIndex(2), c);

  CMapDWordToInfo m;
  int one, two;
  m.SetAt(7, &one);
  m.SetAt(7, &two);
  CPtrArray positions;
  EXPECT_TRUE(m.Lookup(7, positions));
  ASSERT_EQ(positions.GetSize(), 2);
  EXPECT_EQ(positions[1], &two);
  EXPECT_EQ(m.GetCount(), 1);
  EXPECT_TRUE(m.RemoveKey(7));
  EXPECT_FALSE(m.RemoveKey(7));

  CMapStringToInfo s;
  s.SetAt("uid", &one);
  s.SetAt("uid", &two);
  EXPECT_TRUE(s.Lookup("uid", positions));
  ASSERT_EQ(positions.GetSize(), 2);
  EXPECT_EQ(positions[0], &one);
  EXPECT_FALSE(s.Replace("other", positions));
  EXPECT_FALSE(s.Lookup("other", positions));
  EXPECT_TRUE(positions.IsEmpty());
  s.RemoveAll();
  EXPECT_FALSE(s.Lookup("uid", positions));
}

// The probe as a user runs it.
TEST(MailProbe, HeadersAndAddresses) {
  auto run = [](const std::string& command) {
    FILE* p = popen((std::string(PEL_BIN_DIR) + "/mailwire-probe " + command).c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t n;
    while (p && (n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    if (p) pclose(p);
    return out;
  };
  std::string out = run(
      "headers <<'EOF'\n--bound\nSubject: a\n b\nReceived: r1\nReceived: r2\nReceived: r3\nEOF");
  EXPECT_EQ(out,
            "1 [--bound] []\n2 [Subject] [a\n b]\n3 [Received] [r1]\n4 [Received] [r2]\n5 [Received] [r3]\n"
            "Subject: a b\nReceived: r1,r2,r3\n--\n--bound\r\nSubject: a\n b\r\nReceived: r1\r\nReceived: r2\r\n"
            "Received: r3\r\n");
  EXPECT_EQ(run("addresses 'Taro <taro@example.jp>, hanako@example.jp (Hanako)'"),
            "taro@example.jp\nhanako@example.jp\n");
}

}  // namespace
