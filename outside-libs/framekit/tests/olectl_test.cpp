// framekit's control side: module state scopes and their strings, control-class registration.
#include <gtest/gtest.h>

#include "framekit/olectl.h"
#include "user/resources.h"
#include "win32/errors.h"
#include "win32/registry.h"

namespace {

// Covers module state scopes, the registry keys of a control class, and a font holder's copy and
// storage of its description. The scope test compares addresses of two static states, both using
// NoResources as their table getter, so string lookups find nothing. The registration test writes
// its keys first and reads them back as text. The font test passes one description from holder to
// holder and then through bytes.
const PelResourceTable* NoResources() { return nullptr; }

// Failures become marker strings, so a result of "" means that the key exists and its default
// value reads as empty. A value too long for the 512-byte buffer also gives "<no value>".
std::string Text(const std::string& key) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<missing>";
  char buffer[512] = {};
  DWORD size = sizeof buffer, type = 0;
  LONG rc = RegQueryValueExA(k, "", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS ? std::string(buffer) : "<no value>";
}

TEST(ModuleState, ScopesNestAndEndWithTheirBlock) {
  static const framekit::ModuleState outer{"outer", &NoResources}, inner{"inner", &NoResources};
  EXPECT_EQ(framekit::CurrentModuleState(), nullptr);
  // With no scope open a lookup gives an empty string rather than failing.
  EXPECT_EQ(framekit::ModuleString(1), "");
  {
    framekit::ModuleStateScope a(outer);
    EXPECT_EQ(framekit::CurrentModuleState(), &outer);
    {
      framekit::ModuleStateScope b(inner);
      EXPECT_STREQ(framekit::CurrentModuleState()->name, "inner");
    }
    EXPECT_EQ(framekit::CurrentModuleState(), &outer);
    EXPECT_EQ(framekit::ModuleString(1), "");  // a module without resources
  }
  EXPECT_EQ(framekit::CurrentModuleState(), nullptr);
}

TEST(ControlRegistration, WritesTheControlKeys) {
  const CLSID clsid{0x7E5A0001, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
  const GUID libid{0x7E5A0002, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
  const framekit::ControlRegistration reg{clsid, "PL.Test.1", "Test", 1, 0x60191, libid, 2, 2, false};
  ASSERT_TRUE(framekit::RegisterControlClass(reg, "/opt/x/test.so"));
  // Each GUID field is padded with zeros to its full width: 0x1 becomes 0001, and the bytes 3 and
  // 4 become 0304.
  const std::string key = "CLSID\\{7E5A0001-0001-0002-0304-05060708090A}";
  // The flags are stored in decimal: 0x60191 is 393216 + 401 = 393617.
  EXPECT_EQ(Text(key + "\\MiscStatus\\1"), "393617");
  EXPECT_EQ(Text(key + "\\TypeLib"), "{7E5A0002-0001-0002-0304-05060708090A}");
  EXPECT_EQ(Text(key + "\\Version"), "2.2");
  EXPECT_EQ(Text(key + "\\ToolboxBitmap32"), "/opt/x/test.so, 1");
  EXPECT_EQ(Text(key + "\\Control"), "");
  // The key itself must be absent; an empty one, as for Control above, would fail.
  EXPECT_EQ(Text(key + "\\Insertable"), "<missing>");
}

}  // namespace

#include "framekit/fontholder.h"

namespace {

TEST(FontHolder, CopiesAFontAndExchangesItsDescription) {
  framekit::FontSetting setting{u"ＭＳ ゴシック", 105000, 700, 128, true, false, true};
  framekit::FontHolder a;
  EXPECT_TRUE(a.Empty());
  EXPECT_EQ(a.Dispatch(), nullptr);
  ASSERT_TRUE(a.InitFromSetting(setting));
  IDispatch* font = a.Dispatch();
  framekit::FontHolder b;
  ASSERT_TRUE(b.InitFromFont(font));  // a copy of its own
  // Dispatch hands out a reference that the caller must release.
  font->Release();
  EXPECT_EQ(b.Setting().name, setting.name);
  EXPECT_EQ(b.Setting().size, 105000);
  EXPECT_EQ(b.Setting().weight, 700);
  EXPECT_TRUE(b.Setting().italic);
  EXPECT_TRUE(b.Setting().strikethrough);
  // Refusing null must leave the font already held in place: the exchange below still writes it.
  EXPECT_FALSE(b.InitFromFont(nullptr));

  pel::com::PropertyExchange out = pel::com::PropertyExchange::Writer();
  // Exchange works both ways, and the object passed in decides whether it stores or loads. The
  // fallback is a default setting, so the values checked in `c` can only come from the bytes.
  b.Exchange(out, framekit::FontSetting{});
  framekit::FontHolder c;
  pel::com::PropertyExchange in = pel::com::PropertyExchange::Reader(out.Bytes());
  c.Exchange(in, framekit::FontSetting{});
  ASSERT_TRUE(in.Ok());
  EXPECT_EQ(c.Setting().name, setting.name);
  EXPECT_EQ(c.Setting().size, 105000);
  EXPECT_EQ(c.Setting().charset, 128);
  // Nothing stored: the fallback.
  std::vector<uint8_t> none;
  pel::com::PropertyExchange empty = pel::com::PropertyExchange::Reader(none);
  // `c` still holds the font loaded above, so the fallback has to replace it.
  c.Exchange(empty, framekit::FontSetting{u"MS Sans Serif", 90000});
  EXPECT_EQ(c.Setting().name, u"MS Sans Serif");
  EXPECT_EQ(c.Setting().size, 90000);
}

}  // namespace
