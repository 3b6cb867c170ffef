// Reading received mail through the mail text family: every result a registered block.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "mailface/mailface.h"
#include "mailwire/mailtext.h"
#include "pel/shell.h"

namespace {

// Reads a stored mail as raw bytes for cases that parse it and look at its fields, repeated
// headers, attachments, date and parts. The fixture parses that mail into a new handle before each
// case, and its Get helper calls one getter, copies the counted text and frees the block. Some
// cases parse a second text into the same handle to see the first one replaced. The last case
// reads the same mail through the probe program, which loads the library by path.
std::string Fixture() {
  std::ifstream in(std::string(MAILFACE_TEST_DATA) + "/fixture.eml", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class MailText : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MailfaceStart());
    text_ = MT_Init();
    ASSERT_NE(text_, nullptr);
    std::string mail = Fixture();
    // A file that cannot be opened also reads as an empty string, so a wrong data path stops here
    // and not in some later check.
    ASSERT_FALSE(mail.empty());
    // The mail string dies at the end of SetUp, yet the raw buffer is compared with the whole file
    // later, so the handle does not lean on the caller's memory.
    ASSERT_EQ(MT_ParseMailText(text_, mail.data(), static_cast<int>(mail.size())), 1);
  }
  void TearDown() override {
    EXPECT_EQ(MT_Term(text_), 1);
    MailfaceEnd();
  }
  // Expects the getter to answer 1 and the block to be registered, so it suits successful reads;
  // refusals are tested with direct calls.
  std::string Get(int (*getter)(void*, char**, int*)) {
    char* out = nullptr;
    int n = -1;
    EXPECT_EQ(getter(text_, &out, &n), 1);
    std::string s(out, static_cast<size_t>(n));
    EXPECT_EQ(MT_Free(out), 1);
    return s;
  }
  void* text_ = nullptr;
};

TEST_F(MailText, HeaderFieldsRawAndDecoded) {
  EXPECT_NE(Get(&MT_GetSubjectE).find("=?ISO-2022-JP?B?"), std::string::npos);
  std::string decoded = Get(&MT_GetSubjectD);
  EXPECT_EQ(decoded.find("=?"), std::string::npos);
  EXPECT_NE(decoded.find("report"), std::string::npos);
  EXPECT_NE(Get(&MT_GetFromD).find("alice@example.org"), std::string::npos);
  // An empty field still answers 1 and hands out a block that has to be freed.
  EXPECT_EQ(Get(&MT_GetXUIDLE), "");
  EXPECT_EQ(Get(&MT_GetBufferE), Fixture());

  char* out = nullptr;
  int n = 0;
  EXPECT_EQ(MT_GetSubjectD(text_, &out, nullptr), 0);
  EXPECT_EQ(out, nullptr);
  void* box = MB_Init();
  EXPECT_EQ(MT_GetSubjectD(box, &out, &n), 0);  // another family's handle
  EXPECT_EQ(MT_ParseMailText(box, "x", 1), 0);
  EXPECT_EQ(MB_Term(box), 1);
}

TEST_F(MailText, FindsByCountedName) {
  // Starts with a pointer that is not null and a length of 7, so the checks show that a miss
  // clears both outputs.
  char* out = reinterpret_cast<char*>(1);
  int n = 7;
  EXPECT_EQ(MT_FindD(text_, "X-Missing", 9, &out, &n), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(MT_FindE(text_, "X-Note: trailing", 6, &out, &n), 1);  // only the counted bytes
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "one,two");  // the library joins repeats
  MT_Free(out);
  char** list = nullptr;
  int32_t** lengths = nullptr;
  EXPECT_EQ(MT_FindDArray(text_, "X-Note", 0, &list, &lengths), 0);
  // One entry for each occurrence of the field, two here, where the single form above joins them
  // into "one,two".
  ASSERT_EQ(MT_FindEArray(text_, "X-Note", 6, &list, &lengths), 2);
  EXPECT_EQ(std::string(list[1], static_cast<size_t>(*lengths[1])), "two");
  EXPECT_EQ(MT_Free(list), 1);
  EXPECT_EQ(MT_Free(lengths), 1);

  char **names, **values;
  int32_t **nameLengths, **valueLengths;
  int fields = MT_GetNameValueE(text_, &names, &nameLengths, &values, &valueLengths);
  EXPECT_GE(fields, 7);
  EXPECT_EQ(std::string(names[0], static_cast<size_t>(*nameLengths[0])), "From");
  for (void* block : {static_cast<void*>(names), static_cast<void*>(nameLengths), static_cast<void*>(values),
                      static_cast<void*>(valueLengths)})
    EXPECT_EQ(MT_Free(block), 1);
}

TEST_F(MailText, Attachments) {
  EXPECT_EQ(MT_GetAttachCount(text_), 2);
  // With no output wanted the answer is 0, not the 2 that the count gives.
  EXPECT_EQ(MT_GetAttach(text_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr),
            0);
  char **files = nullptr, **bodies = nullptr;
  int32_t **fileLengths = nullptr, **bodyLengths = nullptr;
  ASSERT_EQ(MT_GetAttach(text_, nullptr, nullptr, nullptr, nullptr, &files, &fileLengths, nullptr, nullptr, &bodies,
                         &bodyLengths),
            2);
  EXPECT_EQ(std::string(files[0], static_cast<size_t>(*fileLengths[0])), "a.bin");
  // The content begins with a zero byte, so its length is known from the cell alone; read as a
  // plain string it would look empty.
  EXPECT_EQ(std::string(bodies[0], static_cast<size_t>(*bodyLengths[0])), std::string("\0\1\2", 3));
  EXPECT_EQ(bodies[0][*bodyLengths[0]], '\0');  // the hidden terminator
  for (void* block : {static_cast<void*>(files), static_cast<void*>(fileLengths), static_cast<void*>(bodies),
                      static_cast<void*>(bodyLengths)}) {
    EXPECT_EQ(MT_Free(block), 1);
    // The address is used here just as a value: once freed, it is no longer a registered block.
    EXPECT_EQ(KRW_IsKindMem(block), kMemNone);
  }
}

TEST_F(MailText, SendTimeAndPartsOfAType) {
  int time = 0;
  ASSERT_EQ(MT_GetSendTimeD_Part2(text_, &time), 1);
  // The Date field's instant, turned into local time by the library.
  EXPECT_EQ(time, CMailText::GMTToLocalTime(1796119200));
  EXPECT_EQ(MT_GetSendTimeE_Part2(text_, nullptr), 0);
  EXPECT_EQ(MT_GetPartCount(text_, "TEXT/PLAIN"), 2);
  EXPECT_EQ(MT_GetPartCount(text_, nullptr), 0);
  const char noDate[] = "Subject: x\r\n\r\nbody\r\n";
  // Parsed into the handle that held the dated mail. The 0 below shows that the old date is gone
  // and not reported again. The - 1 leaves out the literal's terminator.
  ASSERT_EQ(MT_ParseMailText(text_, noDate, static_cast<int>(sizeof noDate - 1)), 1);
  EXPECT_EQ(MT_GetSendTimeD_Part2(text_, &time), 0);
}

TEST_F(MailText, BadInputIsRefusedOrParsedWithoutHarm) {
  EXPECT_EQ(MT_ParseMailText(text_, nullptr, 4), 0);
  EXPECT_EQ(MT_ParseMailText(text_, "x", -1), 0);
  MT_ParseMailText(text_, "", 0);  // an empty text parses
  // The two attachments of the stored mail are gone as well, so the empty text replaced it.
  EXPECT_EQ(MT_GetAttachCount(text_), 0);
  const char broken[] = "Content-Type: multipart/mixed; boundary=\"\"\r\n\r\n--\r\n--\r\n\0\0--";
  // The size includes the zeros in the middle and the literal's terminator. The buffer read back
  // has to be just as long, which shows that a zero byte does not end the text.
  MT_ParseMailText(text_, broken, static_cast<int>(sizeof broken));
  EXPECT_EQ(Get(&MT_GetBufferE).size(), sizeof broken);
}

}  // namespace

namespace {
TEST(Probe, ParsesAFileThroughTheLibraryLoadedByPath) {
  std::string bin = PEL_BIN_DIR;
  std::string out = pel::testing::CommandOutput(bin + "/mailface-probe " + bin + "/libmailface.so parse " +
                                                MAILFACE_TEST_DATA + "/fixture.eml; echo rc=$?");
  EXPECT_NE(out.find("subject: "), std::string::npos) << out;
  EXPECT_NE(out.find("attachments: 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("a.bin"), std::string::npos) << out;
  // Adding or removing a name that the probe binds changes this line, so the number has to be kept
  // in step.
  EXPECT_NE(out.find("bound: 208 of 208\n"), std::string::npos) << out;
  // Spans three lines of output, so it also fixes their order and that nothing is printed between
  // them.
  EXPECT_NE(out.find("freed: all\nforeign handle: 0, stale handle: 0\nrc=0"), std::string::npos) << out;
  // The error stream is joined to the output so that the message is caught wherever the probe
  // writes it.
  out = pel::testing::CommandOutput(bin + "/mailface-probe " + bin + "/libmailface.so parse /nonexistent 2>&1; echo rc=$?");
  EXPECT_NE(out.find("cannot read"), std::string::npos) << out;
  EXPECT_NE(out.find("rc=1"), std::string::npos) << out;
}
}  // namespace
