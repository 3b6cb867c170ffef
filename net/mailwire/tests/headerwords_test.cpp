// Encoded-words of received headers decoded into Shift-JIS, whatever their charset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "mailwire/mimeheader.h"

namespace {

TEST(HeaderWords, DecodesToShiftJis) {
  const std::string nihongo = "\x93\xfa\x96\x7b\x8c\xea";  // in Shift-JIS
  struct Case {
    const char* value;
    std::string want;
  } cases[] = {
      {"=?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?=", nihongo},
      {"=?iso-2022-jp?b?GyRCRnxLXDhsGyhC?=", nihongo},
      {"=?utf-8?B?5pel5pys6Kqe?=", nihongo},
      {"=?UTF-8?Q?=E6=97=A5=E6=9C=AC=E8=AA=9E?=", nihongo},
      {"a =?us-ascii?Q?x_y?= \r\n =?us-ascii?Q?z?= b", "a x_yz b"},  // no space between two words
      {"=?iso-8859-1?q?a_b?=", "a b"},
      {"1 =? 2 ?= x=?y", "1 =? 2 ?= x=?y"},  // no well-formed word: unchanged
      {"=?utf-8?B?5pel", "=?utf-8?B?5pel"},  // an unclosed word stays as written
      {"", ""},
  };
  for (const Case& c : cases) {
    CString out;
    EXPECT_TRUE(CMimeHeader::DecodeWords(c.value, out));
    EXPECT_EQ(out.str(), c.want) << c.value;
  }
  CMimeHeader h, d;
  h.ParseHeader("Subject: =?utf-8?B?5pel5pys6Kqe?=\r\nX-A: plain\r\n");
  d.AddTail("Keep", "1");
  h.DecodeFields(d);
  EXPECT_EQ(d.GetCount(), 3);
  EXPECT_EQ(d.GetValue("subject").str(), nihongo);
}

}  // namespace

namespace {

// Narrow literals are compiled as Shift-JIS.
std::string Sjis(const char* text) { return text; }

TEST(HeaderWords, EncodesTokensAndSplitsLongWords) {
  std::string jp = Sjis("日本語");
  CString out;
  CMimeHeader::EncodeValue(TRUE, 5, CString(std::string_view("Re: " + jp + " news")), out);
  EXPECT_EQ(out.str(), "Re: =?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?= news");
  CMimeHeader::EncodeValue(FALSE, 5, CString(std::string_view("attachment; filename=\"a" + jp + ".txt\"")), out);
  EXPECT_EQ(out.str(), "attachment; filename=\"a=?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?=.txt\"");
  CMimeHeader::EncodeValue(TRUE, 5, "plain ascii \"q\" (c)", out);
  EXPECT_EQ(out.str(), "plain ascii \"q\" (c)");

  // 200 characters (with half-width kana among them): words of at most 75, each decoding alone.
  std::string long_text;
  for (int i = 0; i < 40; ++i) long_text += Sjis("漢字かなｶﾅ");
  CMimeHeader::EncodeWord(TRUE, 5, CString(std::string_view(long_text)), out);
  std::string words = out.str();
  size_t count = 0;
  for (size_t at = 0; at < words.size(); ++count) {
    size_t end = words.find(' ', at);
    if (end == std::string::npos) end = words.size();
    EXPECT_LE(end - at, 75u);
    CString one;
    CMimeHeader::DecodeWords(CString(std::string_view(words.substr(at, end - at))), one);
    EXPECT_EQ(one.str().find('\x1b'), std::string::npos);  // each a complete JIS sequence
    at = end + 1;
  }
  EXPECT_GT(count, 5u);
  CString back;
  CMimeHeader::DecodeWords(out, back);
  EXPECT_EQ(back.str(), long_text);

  CString header, folded;
  CMimeHeader h;
  h.AddTail("Subject", out);
  h.BuildHeader(header);
  CMimeHeader::FoldLines(header, folded);
  for (size_t at = 0, lf; (lf = folded.str().find("\r\n", at)) != std::string::npos; at = lf + 2)
    EXPECT_LE(lf - at, 76u);
  CMimeHeader::SetLongHeaderLines(TRUE);
  CMimeHeader::EncodeWord(TRUE, 5, CString(std::string_view(long_text)), out);
  CMimeHeader::SetLongHeaderLines(FALSE);
  EXPECT_EQ(out.str().find(' '), std::string::npos);  // one word, as long as it gets
}

TEST(HeaderWords, BodiesByTransferKind) {
  std::string jp = Sjis("日本語のテキスト\r\n.\r\n..end\r\n");
  CString out, back;
  CMimeHeader::EncodeBody(2, CString(std::string_view(jp)), out);
  EXPECT_NE(out.str().find("\x1b$B"), std::string::npos);
  EXPECT_NE(out.str().find("\r\n..\r\n...end"), std::string::npos);
  CMimeHeader::DecodeBody(2, out, back);
  EXPECT_EQ(back.str(), jp);
  CMimeHeader::EncodeBody(3, ".first\r\n.\r\n", out);
  EXPECT_EQ(out.str(), ".first\r\n..\r\n");  // the very first byte is left alone
  CMimeHeader::DecodeBody(3, out, back);
  EXPECT_EQ(back.str(), ".first\r\n.\r\n");
  CMimeHeader::EncodeBody(5, CString(std::string(54, 'x')), out);
  EXPECT_EQ(out.GetLength(), 74);
  CMimeHeader::EncodeBody(5, CString(std::string(55, 'x')), out);
  EXPECT_EQ(std::count(out.str().begin(), out.str().end(), '\n'), 2);
  CMimeHeader::DecodeBody(5, out, back);
  EXPECT_EQ(back.str(), std::string(55, 'x'));
  CMimeHeader::EncodeBody(1, "abc", out);
  EXPECT_EQ(out.str().rfind("begin 666 data\r\n", 0), 0u);
  CMimeHeader::DecodeBody(1, out, back);
  EXPECT_EQ(back.str(), "abc");
  CMimeHeader::EncodeBody(6, "a=b\r\n.x", out);
  CMimeHeader::DecodeBody(6, out, back);
  EXPECT_EQ(back.str(), "a=b\r\n.x");
  out = "kept";
  CMimeHeader::EncodeBody(7, "abc", out);
  EXPECT_EQ(out.str(), "kept");
}

}  // namespace
