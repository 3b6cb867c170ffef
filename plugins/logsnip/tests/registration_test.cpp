// Self-registration of the log cutter and the mail-store filters under HKEY_CLASSES_ROOT, and
// what unregistering removes.
#include "support.h"

namespace {

std::string DefaultValue(const std::string& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return "(none)";
  char value[512] = {};
  DWORD size = sizeof value - 1, type = 0;
  LONG r = RegQueryValueExA(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(h);
  return r == ERROR_SUCCESS ? std::string(value) : "(none)";
}

TEST(ProviderRegistration, SixEntriesAndTheirRemoval) {
  struct Case {
    const char* module;
    const char* progId;
    const char* clsid;
    const char* description;
  } cases[] = {
      {"logsnip.so", "PL.PLSObjectHFLogCutter.1", "{CE1DCE05-83A2-11D2-96C7-00C04FCAAB31}",
       "Pellucrane Container Document object HFLogCutter"},
      {"mailsieve-imail.so", "PL.PLSObjectHFMailerIM.1", "{7750D46A-88EC-11D2-96CD-00C04FCAAB31}",
       "Pellucrane Container Document object HFMailerIM"},
      {"mailsieve-netscape.so", "PL.PLSObjectHFMailerNS3.1", "{7750D460-88EC-11D2-96CD-00C04FCAAB31}",
       "Pellucrane Container Document object HFMailerNS3"},
      {"mailsieve-quillmer.so", "PL.PLSObjectHFMailerPLK.1", "{2B107835-9026-11D2-96DA-00C04FCAAB31}",
       "Pellucrane Container Document object HFMailerPLK"},
  };
  const std::string regsvr = pel::testing::BinPath("regsvr");
  for (const Case& c : cases) {
    const std::string path = pel::testing::BinPath(c.module), clsidKey = std::string("CLSID\\") + c.clsid;
    ASSERT_EQ(pel::testing::RunProgram({regsvr, "/s", path}), 0) << c.module;
    EXPECT_EQ(DefaultValue(c.progId), c.description);
    EXPECT_EQ(DefaultValue(std::string(c.progId) + "\\CLSID"), c.clsid);
    EXPECT_EQ(DefaultValue(clsidKey), c.description);
    EXPECT_EQ(DefaultValue(clsidKey + "\\ProgID"), c.progId);
    EXPECT_EQ(DefaultValue(clsidKey + "\\InprocServer32"), path);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, (clsidKey + "\\InprocServer32").c_str(), 0, KEY_READ, &key),
              ERROR_SUCCESS);
    char model[32] = {};
    DWORD size = sizeof model, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "ThreadingModel", nullptr, &type, reinterpret_cast<BYTE*>(model), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(model, "Apartment");
    RegCloseKey(key);

    ASSERT_EQ(pel::testing::RunProgram({regsvr, "/u", "/s", path}), 0) << c.module;
    EXPECT_EQ(DefaultValue(c.progId), "(none)");
    EXPECT_EQ(DefaultValue(clsidKey + "\\InprocServer32"), "(none)");
    EXPECT_EQ(DefaultValue(clsidKey), c.description);  // the class key itself stays
  }
}

}  // namespace
