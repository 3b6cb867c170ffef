// Operation 51: 16-bit text to a code page, as the control copies its text.
#include <gtest/gtest.h>

#include <string>

#include "textkit/textkit.h"
#include "win32/windows.h"

namespace {

using Convert = int (*)(UINT, DWORD, const WCHAR*, int, char*, int, const char*, BOOL*, DWORD);

Convert Bound() {
  return reinterpret_cast<Convert>(GetProcAddress(LoadLibraryA("textkit.dll"), MAKEINTRESOURCEA(51)));
}

TEST(TextKitConvert, SixteenBitTextBecomesShiftJisByteForByte) {
  const Convert convert = Bound();
  ASSERT_EQ(convert, &TkWideToMultiByte);
  const std::u16string text = u"日本語 abc ｶﾅ\r\n";
  std::string out(2 * text.size() + 1, '\0');
  const int n = convert(932, 0, reinterpret_cast<const WCHAR*>(text.data()), int(text.size()), out.data(),
                        int(out.size()), nullptr, nullptr, 0);
  // 日本語 in Shift-JIS, the blank and letters, two single-byte katakana, CR LF.
  EXPECT_EQ(std::string(out.data(), size_t(n)), std::string("\x93\xfa\x96\x7b\x8c\xea abc \xb6\xc5\r\n"));
}

TEST(TextKitConvert, UnmappableCharactersAndRefusals) {
  const Convert convert = Bound();
  char out[16] = {};
  const std::u16string odd = u"a\u0e01\u0e02";  // Thai has no Shift-JIS form
  EXPECT_EQ(convert(932, 0, reinterpret_cast<const WCHAR*>(odd.data()), int(odd.size()), out, sizeof out, nullptr,
                    nullptr, 0),
            3);
  EXPECT_EQ(std::string(out, 3), "a??");
  const WCHAR two[] = {u'日', u'本'};
  EXPECT_EQ(convert(932, 0, two, 2, out, 3, nullptr, nullptr, 0), 0);  // too small for both
  EXPECT_EQ(convert(932, 0, two, 0, out, sizeof out, nullptr, nullptr, 0), 0);
  EXPECT_EQ(convert(932, 0, nullptr, 2, out, sizeof out, nullptr, nullptr, 0), 0);
  EXPECT_EQ(convert(12345, 0, two, 2, out, sizeof out, nullptr, nullptr, 0), 0);
}

}  // namespace
