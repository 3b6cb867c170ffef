// Building a message through the mail text family, and reading it back through the root, the
// body groups, the file forms and the parts of a type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mailface/mailface.h"

namespace {

// Builds a message from a root, a body group and attachments, then reads it back in two ways: from
// the handle that built it and from a second handle that parsed the built text. The fixture
// supplies a started library and one empty text handle for each case, and BuildSample fills it
// with the same message for the two read-back cases. Single texts, counted lists and plain string
// lists each have a helper that copies the result and frees its blocks, so a result is taken once.
// The refusal case shows which arguments are required and that a refused call enters nothing.
std::string Take(char* block, int length) {
  std::string s(block, static_cast<size_t>(length));
  EXPECT_EQ(MT_Free(block), 1);
  return s;
}

// A counted list and its length list as strings; both blocks freed.
std::vector<std::string> TakeList(char** list, int32_t** lengths) {
  // The list ends at a null entry, and each length is read through a pointer to its own cell. A
  // null list gives an empty vector, and MT_Free is then expected to answer 0 instead of 1.
  std::vector<std::string> out;
  for (int i = 0; list && list[i]; ++i) out.emplace_back(list[i], static_cast<size_t>(*lengths[i]));
  EXPECT_EQ(MT_Free(list), list ? 1 : 0);
  EXPECT_EQ(MT_Free(lengths), lengths ? 1 : 0);
  return out;
}

// For lists that come without lengths: each string is read up to its zero byte, so this form
// cannot carry content with zeros in it.
std::vector<std::string> TakeAZ(char** list) {
  std::vector<std::string> out;
  for (int i = 0; list && list[i]; ++i) out.emplace_back(list[i]);
  EXPECT_EQ(MT_Free(list), list ? 1 : 0);
  return out;
}

// TearDown expects MT_Term to answer 1, so a case must leave text_ alive; handles a case makes for
// itself are its own to end.
class MailBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MailfaceStart());
    text_ = MT_Init();
    ASSERT_NE(text_, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(MT_Term(text_), 1);
    MailfaceEnd();
  }
  // A root, a body group of two parts and two attachments, built.
  void BuildSample() {
    const char* names[] = {"X-Tag", "X-Other"};
    const char* values[] = {"tagged", "other"};
    // The 2 counts the names and the values together: entry i of one list belongs to entry i of
    // the other.
    ASSERT_EQ(MT_EntryRoot(text_, 5, "Sample", "alice@example.org", "bob@example.org", nullptr, nullptr, 2, names,
                           values),
              1);
    const char* types[] = {"text/html"};
    const char* contents[] = {"<p>hi</p>\r\n"};
    // The nine characters of the markup plus CR and LF. The 12 for the plain body below is counted
    // the same way, 10 and 2.
    int32_t htmlLength = 11;
    // Lengths go in with the same shape they come out: an array of pointers, each to one 32-bit
    // cell.
    const int32_t* lengths[] = {&htmlLength};
    ASSERT_EQ(MT_AddMain(text_, "text/plain", nullptr, nullptr, nullptr, "plain body\r\n", 12, 1, types, nullptr,
                         nullptr, nullptr, contents, lengths),
              1);
    // Four bytes with zeros inside and no closing terminator of their own. The length has to be
    // passed, as a search for the first zero would stop after one byte.
    static const char binary[] = {'a', '\0', 'b', '\0'};
    ASSERT_EQ(MT_AddAttachOne(text_, "application/octet-stream", "z.bin", "z.bin", nullptr, binary, 4), 1);
    const char* attachTypes[] = {"text/plain"};
    const char* attachNames[] = {"n.txt"};
    // A null entry inside a list means that this attachment lacks the value. The list itself has
    // to be there: a null in place of a list is refused, as the case table in the next test shows.
    const char* empty[] = {nullptr};
    const char* attachContents[] = {"note\r\n"};
    int32_t noteLength = 6;
    const int32_t* attachLengths[] = {&noteLength};
    ASSERT_EQ(MT_AddAttach(text_, 1, attachTypes, attachNames, attachNames, empty, attachContents, attachLengths), 1);
    // Comes last, after the parts are entered; without a body group the build answers 0.
    ASSERT_EQ(MT_BuildMailText(text_), 1);
  }
  void* text_ = nullptr;
};

TEST_F(MailBuild, RequiredArgumentsAreCheckedBeforeAnythingIsEntered) {
  const char* names[] = {"X-A", "X-B"};
  const char* body = "body";
  int32_t four = 4, negative = -1;
  const int32_t* good[] = {&four};
  const int32_t* bad[] = {&negative};
  const int32_t* missing[] = {nullptr};
  const char* types[] = {"text/plain"};
  const char* contents[] = {body};
  // The calls run while the table is being filled, from top to bottom, and the loop below then
  // looks at the stored results. A new case therefore acts on text_ as the earlier ones left it.
  struct Case {
    const char* what;
    int result;
  } cases[] = {
      {"no recipient", MT_EntryRoot(text_, 0, "s", "f", nullptr, nullptr, nullptr, 0, nullptr, nullptr)},
      {"no subject", MT_EntryRoot(text_, 0, nullptr, "f", "t", nullptr, nullptr, 0, nullptr, nullptr)},
      {"count without values", MT_EntryRoot(text_, 0, "s", "f", "t", nullptr, nullptr, 2, names, nullptr)},
      {"body length 0", MT_AddMain(text_, "text/plain", nullptr, nullptr, nullptr, body, 0, 0, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr)},
      {"negative body length", MT_AddMain(text_, "text/plain", nullptr, nullptr, nullptr, body, -4, 0, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr)},
      {"count without lengths", MT_AddMain(text_, "text/plain", nullptr, nullptr, nullptr, body, 4, 1, types, nullptr,
                                           nullptr, nullptr, contents, nullptr)},
      {"negative list length", MT_AddMain(text_, "text/plain", nullptr, nullptr, nullptr, body, 4, 1, types, nullptr,
                                          nullptr, nullptr, contents, bad)},
      {"missing length cell", MT_AddAttach(text_, 1, types, types, types, types, contents, missing)},
      {"attach without lists", MT_AddAttach(text_, 1, types, nullptr, types, types, contents, good)},
      {"attach count 0", MT_AddAttach(text_, 0, types, types, types, types, contents, good)},
      {"attach one, length 0", MT_AddAttachOne(text_, "text/plain", nullptr, nullptr, nullptr, body, 0)},
      {"another family", MT_EntryRoot(MB_Init(), 0, "s", "f", "t", nullptr, nullptr, 0, nullptr, nullptr)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, 0) << c.what;
  // Several refused calls had a good first body and failed on a later list. A head position of 0
  // shows that not even that first body was kept.
  EXPECT_EQ(MT_GetMainHeadPosition(text_), 0) << "nothing was entered";
  EXPECT_EQ(MT_BuildMailText(text_), 0) << "no body group";
  EXPECT_EQ(MT_EntryRoot(text_, 0, "s", "f", nullptr, nullptr, "hidden@example.org", 0, nullptr, nullptr), 1)
      << "bcc alone is a recipient";
}

TEST_F(MailBuild, ABuiltMessageReadsBack) {
  BuildSample();
  char* buffer = nullptr;
  int length = 0;
  ASSERT_EQ(MT_GetBufferE(text_, &buffer, &length), 1);
  // Taken at once, since the text is needed for the checks but the block is not.
  std::string built = Take(buffer, length);
  EXPECT_NE(built.find("Subject: Sample"), std::string::npos) << built;
  EXPECT_NE(built.find("X-Tag: tagged"), std::string::npos) << built;

  int mode = -1, fields = -1;
  char *subject, *from, *to;
  int subjectLength, fromLength, toLength;
  char **names, **values;
  int32_t **nameLengths, **valueLengths;
  // The null pairs are fields the caller does not want. The mode, the field count and the two
  // lists come from the same call, so the lists can be matched by index.
  ASSERT_EQ(MT_GetRoot(text_, &mode, &subject, &subjectLength, &from, &fromLength, &to, &toLength, nullptr, nullptr,
                       nullptr, nullptr, &fields, &names, &nameLengths, &values, &valueLengths),
            1);
  EXPECT_EQ(mode, 1) << "header mode 5 reads as 1";
  EXPECT_EQ(Take(subject, subjectLength), "Sample");
  EXPECT_EQ(Take(from, fromLength), "alice@example.org");
  EXPECT_EQ(Take(to, toLength), "bob@example.org");
  EXPECT_EQ(TakeList(names, nameLengths), (std::vector<std::string>{"X-Tag", "X-Other"}));
  EXPECT_EQ(TakeList(values, valueLengths), (std::vector<std::string>{"tagged", "other"}));
  EXPECT_EQ(fields, 2);

  // One body group: its first part and one further part; the walk ends at 0.
  intptr_t position = MT_GetMainHeadPosition(text_);
  ASSERT_NE(position, 0);
  char *type, *content;
  int typeLength, contentLength;
  char **types, **contents;
  int32_t **typeLengths, **contentLengths;
  // Returns the number of further parts, 1 here for the HTML. The first part comes back in the
  // single outputs and the others in the lists.
  int further = MT_GetMainNext(text_, &position, &type, &typeLength, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, &content, &contentLength, &types, &typeLengths, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, &contents, &contentLengths, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(further, 1);
  EXPECT_EQ(Take(type, typeLength), "text/plain");
  EXPECT_NE(Take(content, contentLength).find("plain body"), std::string::npos);
  EXPECT_EQ(TakeList(types, typeLengths), std::vector<std::string>{"text/html"});
  std::vector<std::string> html = TakeList(contents, contentLengths);
  // Has to stop the case, because html[0] on an empty vector is undefined.
  ASSERT_EQ(html.size(), 1u);
  EXPECT_NE(html[0].find("<p>hi</p>"), std::string::npos);
  // The one group was the last, so the call set the position to 0. This is the sign to stop a walk
  // on.
  EXPECT_EQ(position, 0);
  EXPECT_EQ(MT_GetMainNext(text_, &position, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  // A made-up position is not followed.
  intptr_t madeUp = reinterpret_cast<intptr_t>(&position);
  EXPECT_EQ(MT_GetMainNext(text_, &madeUp, &type, &typeLength, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  // A refused call leaves the caller's position as it was.
  EXPECT_EQ(madeUp, reinterpret_cast<intptr_t>(&position));
}

TEST_F(MailBuild, TheBuiltTextParsesIntoAttachmentsAndParts) {
  BuildSample();
  char* buffer = nullptr;
  int length = 0;
  ASSERT_EQ(MT_GetBufferE(text_, &buffer, &length), 1);
  std::string built = Take(buffer, length);
  // A fresh handle, so what is read below comes from the built bytes alone and not from the parts
  // still held in text_.
  void* parsed = MT_Init();
  ASSERT_EQ(MT_ParseMailText(parsed, built.data(), static_cast<int>(built.size())), 1);
  // The HTML belongs to the body group and is not counted; z.bin and n.txt are.
  EXPECT_EQ(MT_GetAttachCount(parsed), 2);

  char **names, **bodies, **wholes;
  int32_t **nameLengths, **bodyLengths, **wholeLengths;
  // The result is the number of attachments, and the lists run in the order they were added. The
  // last two pairs are the content alone and the whole part with its header.
  ASSERT_EQ(MT_GetAttachFileD(parsed, nullptr, nullptr, &names, &nameLengths, nullptr, nullptr, nullptr, nullptr,
                              &bodies, &bodyLengths, &wholes, &wholeLengths),
            2);
  EXPECT_EQ(TakeList(names, nameLengths), (std::vector<std::string>{"z.bin", "n.txt"}));
  std::vector<std::string> decoded = TakeList(bodies, bodyLengths);
  ASSERT_EQ(decoded.size(), 2u);
  // The count in the constructor matters: without it the expected string would end at the first
  // zero and be just "a".
  EXPECT_EQ(decoded[0], std::string("a\0b\0", 4)) << "zero bytes survive the counted content";
  std::vector<std::string> whole = TakeList(wholes, wholeLengths);
  EXPECT_NE(whole[1].find("\r\n\r\n"), std::string::npos) << "header, empty line, content";
  // With no output asked for, the answer is 0 although there are two attachments, so this call
  // cannot be used to count them; MT_GetAttachCount does that.
  EXPECT_EQ(MT_GetAttachFileE(parsed, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr),
            0);
  char** types = nullptr;
  int32_t** typeLengths = nullptr;
  // A lower bound is enough here, as just the first type is checked.
  ASSERT_GE(MT_GetMainFileE(parsed, &types, &typeLengths, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr),
            1);
  EXPECT_EQ(TakeList(types, typeLengths)[0], "text/plain");

  // The parts of one type, raw and decoded, report the same count.
  for (auto get : {&MT_GetPartE, &MT_GetPartD}) {
    int count = -1;
    char **partNames, **ids, **headers, **partBodies;
    int32_t **headerLengths, **partBodyLengths;
    // The type was entered in lower case, so the match does not depend on case.
    EXPECT_EQ(get(parsed, "APPLICATION/OCTET-STREAM", &count, &partNames, &ids, &headers, &headerLengths,
                  &partBodies, &partBodyLengths),
              1);
    EXPECT_EQ(count, 1);
    TakeAZ(partNames);
    TakeAZ(ids);
    TakeList(headers, headerLengths);
    std::vector<std::string> b = TakeList(partBodies, partBodyLengths);
    ASSERT_EQ(b.size(), 1u);
    if (get == &MT_GetPartD) {
      EXPECT_EQ(b[0], std::string("a\0b\0", 4));
    } else {
      // Four bytes went in and something else comes out, so a caller of the raw form has to decode
      // the content itself.
      EXPECT_NE(b[0], std::string("a\0b\0", 4)) << "the raw form is still encoded";
    }
    // The count is a required output: without it the call answers 0 even though the type exists.
    // Nothing is taken after this, since the blocks from the first call are already freed.
    EXPECT_EQ(get(parsed, "text/plain", nullptr, &partNames, &ids, &headers, &headerLengths, &partBodies,
                  &partBodyLengths),
              0);
  }
  EXPECT_EQ(MT_Term(parsed), 1);
}

}  // namespace
