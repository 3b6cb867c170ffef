// The standard field scanner: choosing a definition by the input's first bytes, the markup
// of the chosen definition, fields made at the first occurrence of their markup, the
// doctype rule, and damaged definition files.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "nlp/fieldmap.h"
#include "nlp/nlpenv.h"
#include "nlp/preproc.h"
#include "nlp/stdfscan.h"
#include "ovkit/environment.h"
#include "pel/testing.h"
#include "scantokens.h"
#include "walk.h"

using namespace orvane;

namespace {

class StdScan : public ::testing::Test {
 protected:
  void SetUp() override {
    Environment::SetValue("DataPath", dir_.path().c_str());
    nlpenv::FormatDefFile = "stdfscan.def";
  }
  void TearDown() override { nlpenv::FormatDefFile = "stdfscan.def"; }

  void Define(const std::string& text, const char* name = "stdfscan.def") {
    pel::testing::WriteFile(dir_ / name, text);
  }
  std::unique_ptr<StandardFieldScan> Make(const std::string& input) {
    in_.str(input);
    in_.clear();
    return std::unique_ptr<StandardFieldScan>(StandardFieldScan::Create(&in_, "in.txt", 0, 1, &map_));
  }
  // The tokens of the input, or "none" when no definition fits.
  std::string Scan(const std::string& input) {
    auto scan = Make(input);
    return scan ? scantokens::Line(*scan, &map_) : "none";
  }
  const uint32_t* InfoOf(const char* name) { return map_.GetTagInfo(map_.GetTag(name)); }

  pel::testing::ScratchDir dir_;
  std::istringstream in_;
  FieldMap map_{1, kIndexFields, 1, 0x05, 8};
};

TEST_F(StdScan, DefinitionChosenByTheInputsFirstBytes) {
  struct Case {
    const char* definition;
    const char* input;
    bool fits;
  } cases[] = {
      {"abcdefghij", "ABCDEFGHIJ then <ti>x", true},  // another letter case
      {"memo", "\r\n\n\nMemo <ti>x", true},            // blank lines before the first text
      {"\\nmemo", "memo <ti>x", true},                 // line breaks in front of the string
      {"memo", " memo <ti>x", false},
      {"abd", "abc <ti>x", false},
      {"memo and more", "memo", false},                // longer than the input
      {"abcdefghijklmnopqrstuvwxyz0123456", "abcdefghijklmnopqrstuvwxyz0123456 <ti>x", false},  // 33
      {"abcdefghijklmnopqrstuvwxyz012345", "abcdefghijklmnopqrstuvwxyz012345 <ti>x", true},     // 32
  };
  for (const Case& c : cases) {
    Define(std::string("DEFINE \"") + c.definition + "\" { Title \"<TI>\" }\n");
    testing::internal::CaptureStderr();
    auto scan = Make(c.input);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(scan != nullptr, c.fits) << c.definition;
    bool tooLong = std::string(c.definition).size() > 32;
    EXPECT_EQ(errors.find("is too long; limit is 32 characters.") != std::string::npos, tooLong) << errors;
  }
  EXPECT_EQ(Scan("\n\r\n"), "none");  // only line breaks: nothing to compare
}

TEST_F(StdScan, MarkupOfTheChosenDefinition) {
  Define(
      "# reports\n"
      "DEFINE \"letter\" { Body \"<L>\" }\n"
      "DEFINE \"memo\" \"<rep>\" {\n"
      "  StartDocument \"<REP>\" EndDocument \"</rep>\"\n"
      "  Tit \"<H>\"    # the first built-in name that begins so: Title\n"
      "  Bod \"<text>\" Key \"<KW>\" Dis \"<DT>\"\n"
      "  Paragraph \"<P>\" Comment \"%%\" IndexedDest \"<DEST>\"\n"
      "}\n");
  EXPECT_EQ(map_.GetTagInfo(1), nullptr);
  EXPECT_EQ(Scan("<rep>\n<h>Annual Report\n<TEXT>First part. <p>Second %% not text\npart\n<kw>money "
                 "<dt>Shown\n<dest>x\n</REP>"),
            "D F1 Annual Report F4 First part S. P Second part F9 money F28 Shown F29 x d .");
  // A standard field is declared in the map when its markup is first met.
  EXPECT_NE(map_.GetTagInfo(1), nullptr);
  EXPECT_EQ(Scan("letter <l>one"), "letter F4 one .");
}

TEST_F(StdScan, UnknownFieldsAreMadeAtTheirFirstMarkup) {
  Define(
      "DEFINE \"report:\" {\n"
      "  Body \"<TEXT>\"\n"
      "  Department \"<DEPT>\" /ATOMIZEDSTRING\n"
      "  Year \"<YEAR>\" /INTEGER /DATE\n"
      "  Summary \"<SUM>\" /SIMPLEXPARSE /PARSEVERBS\n"
      "  Notes \"<NOTE>\" /SKIPNUMBERS\n"
      "  Odd \"<ODD>\" /SIMPLEXPARSE /SKIPNUMBERS /PARSEADVERBS\n"
      "  Cost \"<COST>\" /DOUBLE\n"
      "  Never \"<NEVER>\"\n"
      "}\n");
  const int32_t names = map_.NameCount(), tags = map_.TagCount();
  auto scan = Make("report: <dept>Sales <year>1999 <sum>x <note>y <odd>z <cost>3 <DePt>Again");
  ASSERT_TRUE(scan);
  // Nothing is made while the definition is read.
  EXPECT_EQ(map_.NameCount(), names);
  EXPECT_EQ(map_.TagCount(), tags);
  EXPECT_EQ(scantokens::Line(*scan, &map_),
            "report : FDepartment Sales FYear 1999 FSummary x FNotes y FOdd z FCost 3 FDepartment Again .");
  EXPECT_EQ(map_.GetTag("Never"), kNoTag);
  EXPECT_EQ(map_.NameCount(), names + 6);

  struct Expected {
    const char* name;
    int32_t plan, valueType;
    uint32_t options;
  } expected[] = {
      {"Department", kAtomizeFields, kTextValue, 0},
      {"Year", kAtomizeFields, kDateValue, 0},
      {"Summary", kIndexFields, kTextValue, 0x12u | kKeepNumbersBit},
      {"Notes", kIndexFields, kTextValue, 0x05},  // the map's default, numbers skipped
      {"Odd", kIndexFields, kTextValue, 0x08},    // options before /SKIPNUMBERS are cleared
      {"Cost", kAtomizeFields, kTextValue, 0},
  };
  for (const Expected& e : expected) {
    const uint32_t* info = InfoOf(e.name);
    ASSERT_NE(info, nullptr) << e.name;
    EXPECT_EQ(FieldMap::FieldPlan(info[0]), e.plan) << e.name;
    EXPECT_EQ(FieldMap::ValueType(info[0]), e.valueType) << e.name;
    EXPECT_TRUE(FieldMap::IsRecorded(info[0])) << e.name;
    EXPECT_EQ(info[1], e.options) << e.name;
  }
}

TEST_F(StdScan, KnownFieldsKeepTheirFirstDefinition) {
  int32_t dept = map_.NewTag(kTextValue, kIndexFields, 1, 0x05);
  map_.DeclareName(dept, "Dept", 4);
  Define(
      "DEFINE \"x\" {\n"
      "  Dept \"<D>\" /ATOMIZEDSTRING\n"
      "  Title \"<T>\" /INTEGER\n"
      "  Kind \"<K1>\" /INTEGER\n"
      "  Kind \"<K2>\" /DATE\n"
      "}\n");
  EXPECT_EQ(Scan("x <d>a <t>b <k2>c <k1>d <k2>e"), "x FDept a F1 b FKind c FKind d FKind e .");
  EXPECT_EQ(FieldMap::FieldPlan(InfoOf("Dept")[0]), kIndexFields);
  EXPECT_EQ(FieldMap::ValueType(map_.GetTagInfo(1)[0]), kTextValue);
  // Two markups of one new name: one field, typed as the markup met first.
  EXPECT_EQ(FieldMap::ValueType(InfoOf("Kind")[0]), kDateValue);
  EXPECT_EQ(map_.NameCount(), 3);  // Dept, Kind and the standard title
}

TEST_F(StdScan, EmptyAndUnfittingBlocksArePassedOver) {
  Define(
      "DEFINE \"memo\" { }\n"
      "DEFINE \"zzz\" { Title \"}\" Body \"{\" }\n"
      "define \"MEMO\" { Title \"<TI>\" }\n"
      "DEFINE \"memo\" { Body \"<TI>\" }\n");
  EXPECT_EQ(Scan("memo <ti>x"), "memo F1 x .");
  EXPECT_EQ(Scan("other <ti>x"), "none");
}

TEST_F(StdScan, DamagedDefinitionFilesCreateNoScanner) {
  struct Case {
    const char* file;
    const char* error;
  } cases[] = {
      {"DEFINE { Title \"<T>\" }", "Expected definition string, found \"{\""},
      {"DEFINE \"memo\" Title \"<T>\" }", "Expected definition string or \"{\", found \"Title\""},
      {"DEFINE \"memo\" { \"x\" }", "Expected field tag, found \"x\""},
      {"DEFINE \"memo\" { Title Body }", "Expected markup string, found \"Body\""},
      {"DEFINE \"memo\" { Title \"<T>\"", "Expected field tag, found \"\""},
  };
  for (const Case& c : cases) {
    Define(c.file);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Scan("memo <t>x"), "none") << c.file;
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Error at offset"), std::string::npos) << errors;
    EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    EXPECT_NE(errors.find("Aborting scanner load from file \"" + dir_.path()), std::string::npos) << errors;
  }
  // Entries that give nothing to match are left out; the rest of the definition holds.
  Define(std::string("DEFINE \"memo\" { Title \"\" Body \"") + std::string(300, 'Q') + "\" Id \"<I>\" }");
  EXPECT_EQ(Scan(std::string("memo ") + std::string(127, 'q') + " <i>x"), "memo F4 F10 x .");
}

TEST_F(StdScan, DefinitionFileOnTheDataPath) {
  std::string path;
  EXPECT_EQ(StandardFieldScan::FindFormatDefFile(&path), 0);
  EXPECT_EQ(Scan("memo"), "none");
  Define("DEFINE \"memo\" { Title \"<T>\" }");
  nlpenv::FormatDefFile = "other.def";  // missing: the default is used
  ASSERT_EQ(StandardFieldScan::FindFormatDefFile(&path), 1);
  EXPECT_EQ(path.substr(path.size() - 13), "\\stdfscan.def") << path;
  Define("DEFINE \"memo\" { Body \"<T>\" }", "other.def");
  EXPECT_EQ(Scan("memo <t>x"), "memo F4 x .");
}

TEST_F(StdScan, DoctypeDefinitionsStartAfterTheDeclaration) {
  Define("DEFINE \"<!DOCTYPE memo>\" { Body \"<B>\" }");
  EXPECT_EQ(Scan("\n<!doctype MEMO>\n<b>text <!doctype memo>"), "F4 text <!doctype memo> .");

  StdTagTable table;
  std::istringstream in("<b>no declaration");
  StandardFieldScan scan(table, &in, "in.txt", 0, 0, nullptr);
  try {
    scan.ReadDoctype("<!DOCTYPE memo>");
    FAIL() << "no exception";
  } catch (const Preproc_BadFormat& e) {
    EXPECT_STREQ(e.Reason(), "Expected <!doctype declaration");
  }
  EXPECT_EQ(scan.ReadDoctype("memo"), 0);
}

// Whole sentences for the Japanese analysis stop at the definition's markup, whatever its
// first byte.
TEST_F(StdScan, SentencesEndAtTheDefinitionsMarkup) {
  Define(
      "DEFINE \"report\" { StartDocument \"\\nREPORT\" EndDocument \"\\nEND REPORT\" Title \"\\nTITLE:\"\n"
      "  Body \"[text]\" Author \"by:\" }\n");
  auto scan = Make("REPORT\nTITLE: Sales in spring\n[TEXT]Sales rose. Stock fell By: Clerk\nEND REPORT\n");
  ASSERT_TRUE(scan);
  Preprocessor pp(scan.get());
  EXPECT_EQ(walk::Utf8(walk::Texts(walk::Sentences(pp))), "[Sales in spring][Sales rose.][Stock fell][Clerk]");
}

TEST_F(StdScan, WithoutAFieldMapEveryFieldIsTheBody) {
  Define("DEFINE \"memo\" { Title \"<T>\" Extra \"<E>\" }");
  in_.str("memo <t>a <e>b <e>c");
  std::unique_ptr<StandardFieldScan> scan(StandardFieldScan::Create(&in_, "in.txt", 0, 0, nullptr));
  ASSERT_TRUE(scan);
  EXPECT_EQ(scantokens::Line(*scan), "memo F4 a F4 b F4 c .");
}

}  // namespace
