// Tags, attributes, balanced elements and document properties (mode 2), and the one-shot
// search against a matcher.
#include "support.h"
#include "wordsplit/wordsplit.h"

namespace {

using tst::Entry;

// Collects the tag entries of a whole page into one list and compares them with expected names and
// values, then checks the search command's verdicts. Tag blocks must report position 0, which the
// helper verifies on the way. The search tests build a matcher with one rule, add conditions, and
// run the engine on a fresh page; 1 means the rule was met and 0 that it was not.
std::vector<Entry> Tags(const std::string& html, uint32_t mode = VARE_MODE_TAGS) {
  std::vector<Entry> out;
  for (const tst::Block& b : tst::Read(html, mode)) {
    if (!b.tags.empty()) {
      EXPECT_EQ(b.position, 0u);
    }
    out.insert(out.end(), b.tags.begin(), b.tags.end());
  }
  return out;
}

// The attribute entries keep their quotes, while the property made from them has the quotes
// removed and entities decoded.
TEST(TagseekTags, MetaKeywordsAndAuthorBecomeProperties) {
  EXPECT_EQ(Tags("<META NAME=\"keywords\" CONTENT=\"a,b\">"),
            (std::vector<Entry>{{u"<META>", {}},
                                {u"<META NAME=>", {u"\"keywords\""}},
                                {u"<META CONTENT=>", {u"\"a,b\""}},
                                {u"＠キーワード", {u"a,b"}}}));
  std::vector<Entry> author = Tags("<meta content=\"x\" name=\"Author\"><meta name=\"author\" content=\"Ｙ &amp; Z\">");
  // Three entries from the first element and four from the second, whose fourth is the property.
  ASSERT_EQ(author.size(), 7u);
  EXPECT_EQ(author[0].name, u"<META>");  // CONTENT before NAME gives no property
  EXPECT_EQ(author[3].name, u"<META>");
  EXPECT_EQ(author[6], (Entry{u"＠作成者", {u"Ｙ & Z"}}));
}

TEST(TagseekTags, BalancedElementsCarryTheirContentAndTheTitle) {
  std::vector<Entry> tags = Tags(
      "<html><head><title>T&amp;t</title></head><body bgcolor=white><a href=\"x y>z\" name>link</a>"
      "<!-- note --><xmp><b>\r\n</xmp></body></html>");
  auto find = [&](const std::u16string& name) {
    for (const Entry& e : tags)
      if (e.name == name) return e;
    // Gives an entry no expectation can equal, with the wanted name in it, so a failure says what
    // was absent.
    return Entry{u"(missing " + name + u")", {}};
  };
  EXPECT_EQ(find(u"<TITLE>"), (Entry{u"<TITLE>", {u"T&t"}}));
  EXPECT_EQ(find(u"＠見出し"), (Entry{u"＠見出し", {u"T&t"}}));
  // A ">" inside quotes does not end the tag.
  EXPECT_EQ(find(u"<A HREF=>"), (Entry{u"<A HREF=>", {u"\"x y>z\""}}));
  // An attribute without "=" is listed with no values.
  EXPECT_EQ(find(u"<A NAME=>"), (Entry{u"<A NAME=>", {}}));
  EXPECT_EQ(find(u"<A>"), (Entry{u"<A>", {u"link"}}));
  EXPECT_EQ(find(u"<BODY BGCOLOR=>"), (Entry{u"<BODY BGCOLOR=>", {u"white"}}));
  EXPECT_EQ(find(u"<!>"), (Entry{u"<!>", {u"-- note --"}}));
  // Inside XMP the inner tag is kept as text and only the CR is dropped.
  EXPECT_EQ(find(u"<XMP>"), (Entry{u"<XMP>", {u"<b>\n"}}));
  // Text before tags, plain tags before contents.
  std::vector<tst::Block> blocks = tst::Read("<p>x<br><b>y</b>", VARE_MODE_BODY | VARE_MODE_TAGS);
  // Three body blocks, cut after P, after BR and at the end of the page, come before three tag
  // blocks.
  ASSERT_EQ(blocks.size(), 6u);
  EXPECT_FALSE(blocks[0].body.empty());
  EXPECT_EQ(blocks[3].tags, (std::vector<Entry>{{u"<P>", {}}}));
  EXPECT_EQ(blocks[4].tags, (std::vector<Entry>{{u"<BR>", {}}}));
  EXPECT_EQ(blocks[5].tags, (std::vector<Entry>{{u"<B>", {u"y"}}}));
}

// Owns one matcher with a single rule. `m` must stay declared before `rule`, because members are
// initialised in that order and the rule is added to `m`. Search can be called per page, each time
// with a new stream.
struct Matcher {
  Matcher() : m(WsCreateMatcher()), rule(WsAddRule(m)) {}
  ~Matcher() { WsDestroyMatcher(m); }
  int32_t Search(const std::string& html) {
    tst::PageStream page(html);
    ConvFileKind format = tst::Html();
    VareParams p{};
    VareStatus st{};
    p.once.streamCount = 1;
    p.once.stream = &page.stream;
    p.once.format = &format;
    p.once.matcher = &m;
    p.once.rule = &rule;
    return tagseek::Call(VARE_SEARCH_ONCE, &p, &st);
  }
  WsMatcher* m;
  int32_t rule;
};

TEST(TagseekSearch, FeedsBodyAndElementsToTheMatcher) {
  {
    Matcher words;
    WsAddCondition(words.m, words.rule, u"検索", nullptr, 0);
    WsAddCondition(words.m, words.rule, u"engine", nullptr, 0);
    // The bytes are the first word in Shift-JIS; the second matches although the page has it in
    // capitals.
    EXPECT_EQ(words.Search("<p>\x8C\x9F\x8D\xF5</p><td>ENGINE</td>"), 1);
    Matcher absent;
    WsAddCondition(absent.m, absent.rule, u"missing", nullptr, 0);
    EXPECT_EQ(absent.Search("<p>present</p>"), 0);
  }
  // A word bound to the title counts only there; segments at U+001B are not run together.
  for (auto [html, verdict] : {std::pair{"<title>alpha</title>beta", 1}, std::pair{"<p>alpha</p>", 0}}) {
    // A new matcher for each case, so that a hit in the title page cannot carry over to the next.
    Matcher bound;
    WsAddCondition(bound.m, bound.rule, u"alpha", u"<TITLE>", 0);
    EXPECT_EQ(bound.Search(html), verdict) << html;
  }
  Matcher split;
  WsAddCondition(split.m, split.rule, u"ab", nullptr, 0);
  // The closing TD puts U+001B between the letters, so "ab" is not found.
  EXPECT_EQ(split.Search("a</td>b"), 0);
  // A long body is fed in pieces with the matcher's carried tail.
  Matcher longText;
  WsAddCondition(longText.m, longText.rule, u"needle", nullptr, 0);
  // Places the word at offsets 31997 to 32002, across the 32000 mark.
  EXPECT_EQ(longText.Search(std::string(31997, 'x') + "needle" + std::string(100, 'y')), 1);

  VareParams p{};
  VareStatus st{};
  // Zeroed parameters name no stream or matcher, and the command is refused.
  EXPECT_EQ(tagseek::Call(VARE_SEARCH_ONCE, &p, &st), -1);
  EXPECT_EQ(st.code, 17);
}

}  // namespace
