#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "win32/windows.h"

namespace {
std::string ToText(const UUID& u) {
  RPC_CSTR text = nullptr;
  EXPECT_EQ(UuidToStringA(&u, &text), RPC_S_OK);
  std::string s = reinterpret_cast<char*>(text);
  EXPECT_EQ(RpcStringFreeA(&text), RPC_S_OK);
  EXPECT_EQ(text, nullptr);
  return s;
}
}  // namespace

TEST(Uuid, RandomVersion4InTheTextForm) {
  std::set<std::string> seen;
  // xxxxxxxx-xxxx-4xxx-[89ab]xxx-xxxxxxxxxxxx in lower-case hex.
  auto wellFormed = [](const std::string& t) {
    if (t.size() != 36 || t[14] != '4' || std::string("89ab").find(t[19]) == std::string::npos) return false;
    for (size_t i = 0; i < t.size(); ++i) {
      bool dash = i == 8 || i == 13 || i == 18 || i == 23;
      if (dash ? t[i] != '-' : !isxdigit(static_cast<unsigned char>(t[i])) || isupper(static_cast<unsigned char>(t[i])))
        return false;
    }
    return true;
  };
  for (int i = 0; i < 64; ++i) {
    UUID u;
    ASSERT_EQ(UuidCreate(&u), RPC_S_OK);
    std::string text = ToText(u);
    EXPECT_TRUE(wellFormed(text)) << text;
    seen.insert(text);
    UUID back;
    ASSERT_EQ(UuidFromStringA(reinterpret_cast<RPC_CSTR>(text.data()), &back), RPC_S_OK);
    EXPECT_TRUE(UuidEqual(&u, &back, nullptr));
  }
  EXPECT_EQ(seen.size(), 64u);
}

TEST(Uuid, ParsingFieldOrderAndErrors) {
  std::string text = "00112233-4455-6677-8899-AABBCCDDEEFF";
  UUID u;
  ASSERT_EQ(UuidFromStringA(reinterpret_cast<RPC_CSTR>(text.data()), &u), RPC_S_OK);
  EXPECT_EQ(u.Data1, 0x00112233u);
  EXPECT_EQ(u.Data2, 0x4455);
  EXPECT_EQ(u.Data3, 0x6677);
  EXPECT_EQ(u.Data4[0], 0x88);
  EXPECT_EQ(u.Data4[7], 0xFF);
  EXPECT_EQ(ToText(u), "00112233-4455-6677-8899-aabbccddeeff");

  for (std::string bad : {"", "00112233-4455-6677-8899-AABBCCDDEEF", "00112233-4455-6677-8899-AABBCCDDEEFF0",
                          "00112233-4455-6677-8899xAABBCCDDEEFF", "0011223g-4455-6677-8899-AABBCCDDEEFF",
                          "{0112233-4455-6677-8899-AABBCCDDEEF}", "00112233-4455-6677-88-9AABBCCDDEEFF"}) {
    EXPECT_EQ(UuidFromStringA(reinterpret_cast<RPC_CSTR>(bad.data()), &u), RPC_S_INVALID_STRING_UUID) << bad;
  }
  ASSERT_EQ(UuidFromStringA(nullptr, &u), RPC_S_OK);
  EXPECT_TRUE(UuidIsNil(&u, nullptr));
  EXPECT_EQ(UuidCreate(nullptr), RPC_S_INVALID_ARG);
  EXPECT_EQ(UuidFromStringA(reinterpret_cast<RPC_CSTR>(text.data()), nullptr), RPC_S_INVALID_ARG);
  EXPECT_EQ(UuidToStringA(&u, nullptr), RPC_S_INVALID_ARG);
  EXPECT_EQ(RpcStringFreeA(nullptr), RPC_S_INVALID_ARG);

  UUID a{}, b{};
  a.Data1 = 1;
  b.Data4[7] = 1;
  RPC_STATUS status = -1;
  EXPECT_EQ(UuidCompare(&a, &b, &status), 1);  // Data1 decides before Data4
  EXPECT_EQ(status, RPC_S_OK);
  EXPECT_EQ(UuidCompare(&b, &a, nullptr), -1);
  EXPECT_EQ(UuidCompare(nullptr, &u, nullptr), 0);  // null counts as nil
  EXPECT_FALSE(UuidIsNil(&a, nullptr));
}
