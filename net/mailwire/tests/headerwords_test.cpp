// Encoded-words of received headers decoded into Shift-JIS, whatever their charset.
#include <gtest/gtest.h>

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
      {"a =?us-ascii?Q?x_y?= =?us-ascii?Q?z?= b", "a x_y z b"},  // the space between words stays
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
