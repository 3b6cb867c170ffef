// The tagged news-story scanner and the CIA scanner: the document type declaration, the story
// markup, free-form field tags and the format errors.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "nlp/fieldmap.h"
#include "nlp/newsfscan.h"
#include "nlp/nlpenv.h"
#include "nlp/preproc.h"
#include "tokentext.h"
#include "walk.h"

using namespace orvane;
using tokentext::FormatError;
using tokentext::Tokens;

namespace {

struct NewsInput {
  explicit NewsInput(const std::string& text, const char* type = nullptr) : in(text) {
    scan = type ? std::make_unique<NewsFieldScan>(&in, "news.sgm", 0, 1, type)
                : std::make_unique<NewsFieldScan>(&in, "news.sgm", 0, 1);
  }
  std::istringstream in;
  std::unique_ptr<NewsFieldScan> scan;
};

struct CIAInput {
  CIAInput(const std::string& text, FieldMap* map) : in(text) {
    scan = std::make_unique<CIAFieldScan>(&in, "cia.sgm", 0, 1, map);
  }
  std::istringstream in;
  std::unique_ptr<CIAFieldScan> scan;
};

const char kStories[] =
    "<!doctype orvane>\n"
    "<DOC>\n<ID>A-17</ID>\n<TITLE>Harbour reopens</TITLE>\n<au>J. Reed</au>\n"
    "<DT>1998-04-02</DT>\n<BODY>Ships sailed. Crowds watched!\n\nTrade resumed<P>quickly\n</BODY>\n</DOC>\n"
    "<DOC><TI>Second</TI><B>Short\n\r\ntext</>\n</>\n";

}  // namespace

TEST(NewsFieldScan, ReadsStoriesFieldsAndBreaks) {
  NewsInput f(kStories);
  EXPECT_STREQ(f.scan->DocumentTypeName(), "Orvane");
  EXPECT_EQ(Tokens(*f.scan),
            "D F10 A 17 f F1 Harbour reopens f F2 J S. Reed f F8 1998 04 02 f "
            "F4 Ships sailed S. Crowds watched S! P Trade resumed P quickly f d "
            "D F1 Second f F4 Short P text f d .");
}

TEST(NewsFieldScan, StoriesWalkAsDocumentsAndFields) {
  NewsInput f("<!DOCTYPE Orvane>\n<DOC><TI>Big news</TI>\n<B>One two.\n\nThree</B></DOC>\n<DOC><B>Four</B></DOC>");
  Preprocessor pp(f.scan.get());
  std::string trace = walk::Trace(pp);
  EXPECT_EQ(trace,
            "D23 F27 P S27 Big news/8 |F8 F44 P S44 One two/8 P S54 Three/5 |F15 |D40; "
            "D75 F78 P S78 Four/4 |F4 |D11; ");
}

TEST(NewsFieldScan, DocumentTypeDeclarationIsChecked) {
  struct Case {
    const char* text;
    const char* type;  // null: the default name
    const char* error;
  } cases[] = {
      {"<!doctype orvane>", nullptr, ""},
      {"<!DocType ORVANE junk 12 >\n<DOC></DOC>", nullptr, ""},
      {"<!doctype Wire>", "WIRE", ""},
      {"", nullptr, "Expected <!doctype declaration"},
      {"<DOC><!doctype orvane>", nullptr, "Expected <!doctype declaration"},
      {"<! 12>", nullptr, "Expected <!doctype declaration"},
      {"<!element orvane>", nullptr, "Expected <!doctype declaration."},
      {"<!doctype >", nullptr, "Expected document type name"},
      {"<!doctype ORVANECIA>", nullptr, "Bad document type name"},
      {"<!doctype orvane>", "Wire", "Bad document type name"},
      {"<!doctype orvane\n<DOC>text</DOC>", nullptr, "Expected '>' closing the <!doctype declaration"},
  };
  for (const Case& c : cases) {
    std::string error = FormatError([&] { return std::make_unique<NewsInput>(c.text, c.type); });
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(NewsFieldScan, MarkupErrorsInsideStories) {
  struct Case {
    const char* body;
    const char* error;
  } cases[] = {
      {"<DOC><TI>Title</ID></DOC>", "Unexpected end delimiter"},
      {"<DOC><B>Body</TI>", "Unexpected end delimiter"},
      {"<DOC><B>text <!-- note --></B></DOC>", "Unexpected MDO '<!' markup"},
      {"<DOC></B>", "Unexpected end delimiter"},
  };
  for (const Case& c : cases) {
    std::string text = std::string("<!doctype orvane>\n") + c.body;
    EXPECT_EQ(FormatError([&] { return std::make_unique<NewsInput>(text); }), c.error) << c.body;
    std::string cia = std::string("<!doctype orvanecia>\n") + c.body;
    EXPECT_EQ(FormatError([&] { return std::make_unique<CIAInput>(cia, nullptr); }), c.error) << c.body;
  }
  // The error names the stream and the place.
  NewsInput f("<!doctype orvane>\n<DOC><B>x <!y");
  try {
    Tokens(*f.scan);
    FAIL();
  } catch (const Preproc_BadFormat& e) {
    EXPECT_STREQ(e.StreamName(), "news.sgm");
    EXPECT_EQ(e.Offset(), 30);  // the input offset after the markup
  }
}

TEST(CIAFieldScan, FieldTagsMakeOneFieldPerName) {
  FieldMap map(1, kIndexFields, 1, 2, 8);
  DeclareStandardTag(&map, 2);  // "author" is known to the map
  const std::string text =
      "<!DOCTYPE OrvaneCIA>\n<DOC>\n_#_Country: Norway and Sweden\n_#_Author: K. Lind\n"
      "_#_Export Goods: fish, timber\n_#_COUNTRY: Finland\n</DOC>\n<DOC>_#_country:Denmark</>";
  CIAInput f(text, &map);
  int32_t country = map.GetTag("country"), goods = map.GetTag("export goods");
  EXPECT_EQ(country, kNoTag);  // fields come with their tags, not before
  std::string tokens = Tokens(*f.scan);
  country = map.GetTag("country");
  goods = map.GetTag("export goods");
  ASSERT_GE(country, kFirstAutomaticTag);
  ASSERT_GE(goods, kFirstAutomaticTag);
  EXPECT_STREQ(map.GetName(country), "Country");
  const std::string c = std::to_string(country), g = std::to_string(goods);
  EXPECT_EQ(tokens, "D F" + c + " Norway and Sweden F2 K S. Lind F" + g + " fish , timber F" + c + " Finland d D F" +
                        c + " Denmark f .");
  // Only the two new names made fields.
  EXPECT_EQ(map.NewTag(kTextValue, kIndexFields, 1, 0), kFirstAutomaticTag + 2);

  // Without a field map every tag names the body.
  CIAInput bare("<!doctype orvanecia><DOC>_#_Country: Norway\n_#_Note: n</DOC>", nullptr);
  EXPECT_EQ(Tokens(*bare.scan), "D F4 Norway F4 n d .");
}

TEST(CIAFieldScan, FieldTagsWithoutAnEndAreErrors) {
  const std::string longName(CIAFieldScan::kMaxFieldName + 1, 'n');
  struct Case {
    std::string tag;
    const char* error;
  } cases[] = {
      {"_#_Country Norway", "Expected ':' ending the field tag"},
      {"_#_Country\nNorway: x", "Expected ':' ending the field tag"},
      {"_#_" + longName + ":", "Expected ':' ending the field tag"},
      {"_#_" + longName.substr(1) + ":", ""},
      {"_#_: Norway", "Bad field tag name"},
      {std::string("_#_Coun\0try: x", 14), "Bad field tag name"},
  };
  for (const Case& c : cases) {
    FieldMap map(1, kIndexFields, 1, 2, 8);
    std::string text = "<!doctype orvanecia>\n<DOC>" + c.tag;
    EXPECT_EQ(FormatError([&] { return std::make_unique<CIAInput>(text, &map); }), c.error) << c.tag.substr(0, 20);
  }
}

TEST(NewsFieldScan, WholeSentencesEndAtStoryMarkup) {
  NewsInput f("<!doctype orvane>\n<DOC><TI>Big news</TI>\n<B>One <i>two</i>.<P>Three\n\nFour</B></DOC>");
  Preprocessor pp(f.scan.get());
  EXPECT_EQ(walk::Utf8(walk::Texts(walk::Sentences(pp))), "[Big news][One <i>two</i>.][Three][Four]");
}

TEST(CIAFieldScan, WholeSentencesEndAtFieldTags) {
  FieldMap map(1, kIndexFields, 1, 2, 8);
  CIAInput f("<!doctype orvanecia>\n<DOC>\n_#_Country: Norway and snake_case\n_#_Author: Kari Lind\n_#_Country: x</DOC>", &map);
  Preprocessor pp(f.scan.get());
  EXPECT_EQ(walk::Utf8(walk::Texts(walk::Sentences(pp))), "[Norway and snake_case][Kari Lind][x]");
}
