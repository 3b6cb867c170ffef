// The readers of the client's files, from bytes.
#include <gtest/gtest.h>

#include "becky_files.h"

TEST(BeckyFiles, CountsOffsetsAndMailLines) {
  EXPECT_EQ(becky::CtlTotal("X=1\r\nTotal=12\r\nTotal=3\r\n"), 12);
  EXPECT_EQ(becky::CtlTotal("total=4\r\n"), 0);
  auto offsets = becky::IdxOffsets("0\x02x\r\n120\x02y\r\n", 2);
  ASSERT_TRUE(offsets);
  EXPECT_EQ(*offsets, (std::vector<uint64_t>{0, 120}));
  EXPECT_FALSE(becky::IdxOffsets("0\x02x\r\n", 2));  // a short index
  EXPECT_FALSE(becky::IdxOffsets("\x02x\r\n", 1));
  auto mail = becky::SplitMail("Subject: s\r\nTo: t\r\n\r\nbody\r\n.\r\nnext mail\r\n");
  EXPECT_TRUE(mail.complete);
  EXPECT_EQ(mail.header, 2u);
  ASSERT_EQ(mail.lines.size(), 4u);
  EXPECT_EQ(becky::HeaderValue(mail, "subject:").value_or("?"), " s");
  EXPECT_FALSE(becky::HeaderValue(mail, "From:"));
  // A line longer than 511 bytes is read as pieces.
  const std::string line = std::string(600, 'a') + "\r\n\r\n";
  auto longer = becky::SplitMail(line);
  EXPECT_EQ(longer.lines[0].size(), 511u);
  EXPECT_EQ(longer.header, 2u);
}

TEST(BeckyFiles, AttachmentLinesAndTheTextWithoutThem) {
  auto mail = becky::SplitMail(
      "Subject: s\r\nX-Becky-Attachment-File: a.doc\r\nx-becky-attachment-file: no\r\n"
      "Content-Type: multipart/mixed; boundary=b\r\nX-Becky-Attachment-File: b.txt\r\n\r\n"
      "X-Becky-Attachment-File: body\r\n.\r\n");
  EXPECT_EQ(becky::AttachmentValues(mail), (std::vector<std::string>{"a.doc", "b.txt"}));
  EXPECT_EQ(becky::TextWithoutAttachments(mail, true),
            "Subject: s\r\nx-becky-attachment-file: no\r\nContent-Type: text/plain\r\n\r\n"
            "X-Becky-Attachment-File: body\r\n");
  EXPECT_NE(becky::TextWithoutAttachments(mail, false).find("multipart"), std::string::npos);
  struct {
    const char* type;
    bool signed_;
  } const cases[] = {{"application/pkcs7-mime", true}, {"application/x-pkcs7-signature", true},
                     {"application/xpkcs7", false},    {"text/pkcs", false}};
  for (const auto& c : cases) {
    const std::string text = std::string("Content-Type: ") + c.type + "\r\n\r\n";
    auto m = becky::SplitMail(text);
    EXPECT_EQ(becky::IsSignedContent(m), c.signed_) << c.type;
  }
}

TEST(BeckyFiles, AddressRecordsCaptionsAndCounts) {
  auto file = becky::ParseAdr("(Friends)\r\na@b\tName\t.\tnick\thttp://x\tpgp\r\nc@d\tShort\r\n");
  EXPECT_EQ(file.caption, "Friends");
  ASSERT_EQ(file.records.size(), 2u);
  EXPECT_EQ(file.records[0].fields[0], "a@b");
  EXPECT_EQ(file.records[0].fields[1], "Name");
  EXPECT_EQ(file.records[0].fields[2], "");
  EXPECT_EQ(file.records[0].fields[5], "pgp");
  EXPECT_EQ(file.records[1].fields[1], "Short");
  EXPECT_EQ(file.entryCount, 1);  // six TABs / 5
  // A name with parentheses inside a record is no caption.
  EXPECT_EQ(becky::ParseAdr("x@y\tA (B)\r\n").records[0].fields[1], "A (B)");
  EXPECT_EQ(becky::TableContentType("JPG").value_or("?"), "image/jpeg");
  EXPECT_EQ(becky::TableContentType("js").value_or("?"), "application/x-javascript");
  EXPECT_FALSE(becky::TableContentType("unknown"));
}
