// Stored logins: the shared store and its matching, the registry store, the Authorization
// encodings, challenge parsing and the sealed form body.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "accessdesk/accessdesk.h"
#include "credcipher/credcipher.h"
#include "gdi/gdi.h"
#include "login.h"
#include "logindialog.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/messages.h"
#include "user/user.h"
#include "passkit/passkit.h"
#include "win32/registry.h"

namespace login = accessdesk::login;

namespace {

class Logins : public ::testing::Test {
 protected:
  void SetUp() override { SetSilentMode(TRUE); }
  static std::string Got(const char* host, const char* realm, int type = 0) {
    CAccString u, p;
    if (!GetAuthData(host, realm, u, p, type)) return "-";
    return std::string(u) + ":" + std::string(p);
  }
  static std::string FromRegistry(const char* host, const char* realm, int type = 0) {
    CAccString u, p;
    if (!RegLoadAuthData(host, realm, u, p, type)) return "-";
    return std::string(u) + ":" + std::string(p);
  }
};

const char kKey[] = "Software\\Pellucrane\\ZadezaVoriviz\\2.0\\AuthData";

}  // namespace

TEST_F(Logins, HostAndRealmMatchWithoutCaseButReplaceOnlyExactly) {
  ASSERT_TRUE(SetAuthData("Host.Example", "Zone", "alice", "one", FALSE, 0));
  EXPECT_EQ(Got("host.example", "zone"), "alice:one");
  ASSERT_TRUE(SetAuthData("host.example", "zone", "bob", "two", FALSE, 0));
  EXPECT_EQ(Got("HOST.EXAMPLE", "ZONE"), "alice:one");
  ASSERT_TRUE(SetAuthData("Host.Example", "Zone", "carol", "three", FALSE, 0));
  EXPECT_EQ(Got("host.example", "zone"), "bob:two");

  // Any realm of the host serves the export; the login retry asks for the realm itself.
  EXPECT_EQ(Got("host.example", "elsewhere"), "bob:two");
  CAccString u, p;
  EXPECT_FALSE(login::Find("host.example", "elsewhere", u, p, 0, true));
  EXPECT_TRUE(login::Find("host.example", "Zone", u, p, 0, true));

  EXPECT_EQ(Got("other.example", "zone"), "-");
  EXPECT_EQ(Got("", "zone"), "-");
  EXPECT_EQ(Got(nullptr, "zone"), "-");
  EXPECT_FALSE(SetAuthData("", "zone", "u", "p", FALSE, 0));
}

TEST_F(Logins, FtpAndWebLoginsStayApart) {
  ASSERT_TRUE(SetAuthData("ftp.example", nullptr, "ftpuser", "f", TRUE, 1));
  EXPECT_EQ(Got("ftp.example", "", 0), "-");
  EXPECT_EQ(Got("ftp.example", nullptr, 1), "ftpuser:f");
  EXPECT_EQ(FromRegistry("ftp.example", "", 0), "-");
  EXPECT_EQ(FromRegistry("ftp.example", "", 1), "ftpuser:f");

  ASSERT_TRUE(RegSaveAuthData("web.example", "", "webuser", "w", 0));
  EXPECT_EQ(FromRegistry("web.example", "", 1), "-");  // a subkey without Type is a web login
  EXPECT_EQ(FromRegistry("web.example", "", 0), "webuser:w");
}

TEST_F(Logins, TheRegistryKeepsOnlyTheSealedFormAndForgetsUnsavedLogins) {
  ASSERT_TRUE(SetAuthData("reg.example", "R", "keeper", "secretpw", TRUE, 0));
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kKey) + "\\1").c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  CAccString host, data;
  EXPECT_EQ(RegQuerySZ(key, "Host", host), ERROR_SUCCESS);
  EXPECT_STREQ(host, "reg.example");
  ASSERT_EQ(RegQuerySZ(key, "Data", data), ERROR_SUCCESS);
  DWORD type = 0;
  EXPECT_NE(RegQueryDWord(key, "Type", &type), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(data.GetLength(), 248);
  EXPECT_EQ(std::string(data).find("secretpw"), std::string::npos);
  EXPECT_EQ(FromRegistry("REG.example", "r"), "keeper:secretpw");

  // Saved again: the same subkey takes the new login.
  ASSERT_TRUE(RegSaveAuthData("reg.example", "R", "keeper", "newpw", 0));
  EXPECT_EQ(FromRegistry("reg.example", "R"), "keeper:newpw");
  ASSERT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kKey) + "\\2").c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);

  ASSERT_TRUE(SetAuthData("reg.example", "R", "keeper", "newpw", FALSE, 0));
  EXPECT_EQ(FromRegistry("reg.example", "R"), "-");
  EXPECT_FALSE(RegDeleteAuthData("reg.example", "R", 0));

  // A login too long for the sealed form stays in the shared store only.
  EXPECT_TRUE(SetAuthData("long.example", "", "u", "seventeen-bytes!!", TRUE, 0));
  EXPECT_EQ(Got("long.example", ""), "u:seventeen-bytes!!");
  EXPECT_EQ(FromRegistry("long.example", ""), "-");
}

TEST_F(Logins, SealedFormAndBasicRoundTrips) {
  const std::string user31(31, 'u'), pw16(16, 'p');
  CAccString sealed, u, p;
  ASSERT_TRUE(EncodeAuthData(user31.c_str(), pw16.c_str(), sealed));
  EXPECT_EQ(sealed.GetLength(), 248);
  ASSERT_TRUE(DecodeAuthorization(("VornAuth " + std::string(sealed)).c_str(), u, p));
  EXPECT_EQ(std::string(u), user31);
  EXPECT_EQ(std::string(p), pw16);
  EXPECT_FALSE(EncodeAuthData("u", std::string(17, 'p').c_str(), sealed));
  EXPECT_FALSE(EncodeAuthData(std::string(32, 'u').c_str(), "p", sealed));
  ASSERT_TRUE(EncodeAuthData("", nullptr, sealed));
  ASSERT_TRUE(DecodeAuthorization(("vornauth  " + std::string(sealed)).c_str(), u, p));
  EXPECT_STREQ(u, "");

  CAccString basic;
  ASSERT_TRUE(MakeBasicAuthString("Aladdin", "open sesame", basic));
  EXPECT_STREQ(basic, "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  ASSERT_TRUE(DecodeAuthorization("  Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ== tail", u, p));
  EXPECT_STREQ(u, "Aladdin");
  EXPECT_STREQ(p, "open sesame");
}

TEST_F(Logins, AuthorizationValuesThatDoNotDecode) {
  CAccString tooLong;
  MakeBasicAuthString(std::string(200, 'x').c_str(), "y", tooLong);
  const std::string cases[] = {
      "Basic " + std::string("bm9jb2xvbg=="),  // "nocolon"
      "Basic\rQWxhZGRpbjpvcGVu",
      "Basic",
      "",
      "Digest QWxhZGRpbjpvcGVu",
      "VornAuth QWxhZGRpbjpvcGVu",
      "VornAuth " + std::string(248, 'A'),
      "Basic " + std::string(tooLong),
  };
  for (const std::string& c : cases) {
    CAccString u("stale"), p("stale");
    EXPECT_FALSE(DecodeAuthorization(c.c_str(), u, p)) << c;
    EXPECT_TRUE(u.IsEmpty()) << c;
    EXPECT_TRUE(p.IsEmpty()) << c;
  }
  CAccString u, p;
  EXPECT_FALSE(DecodeAuthorization(nullptr, u, p));
}

TEST_F(Logins, ChallengesGiveSchemeAndRealm) {
  struct Case {
    const char* value;
    const char* scheme;
    const char* realm;
  } cases[] = {
      {"Basic realm=\"Members Only\"", "Basic", "Members Only"},
      {"  VornAuth   REALM = \"z\"", "VornAuth", "z"},
      {"Basic realm=x", "Basic", ""},
      {"Digest", "Digest", ""},
      {"Basic\trealm=\"t\"", "Basic", ""},
      {"Basic realm=\"open", "Basic", "open"},
      {"", "Basic", ""},
      {"Basic nonce=\"1\", realm=\"r\"", "Basic", ""},
  };
  for (const Case& c : cases) {
    CAccString scheme, realm;
    EXPECT_TRUE(login::ParseAuthenticate(c.value, scheme, realm));
    EXPECT_STREQ(scheme, c.scheme) << c.value;
    EXPECT_STREQ(realm, c.realm) << c.value;
  }
}

TEST_F(Logins, AFullStoreRefusesTheNewLoginAndKeepsTheOld) {
  const std::string pad(1000, 'x');
  int stored = 0;
  while (SetAuthData(("h" + std::to_string(stored)).c_str(), "", "u", pad.c_str(), FALSE, 0)) ++stored;
  // Records of 1015 and 1016 bytes after the 8-byte head: the 101st would end past 102400.
  EXPECT_EQ(stored, 100);
  EXPECT_EQ(Got("h0", ""), "u:" + pad);
  EXPECT_EQ(Got("h99", ""), "u:" + pad);
  EXPECT_EQ(Got("h100", ""), "-");
  EXPECT_TRUE(SetAuthData("small", "", "u", "p", FALSE, 0));
}

TEST_F(Logins, ProcessesOfOneApplicationShareTheStore) {
  int up[2], down[2];
  ASSERT_EQ(pipe(up), 0);
  ASSERT_EQ(pipe(down), 0);
  pid_t pid = fork();
  if (pid == 0) {
    SetAppNameToVidOze("LoginShareApp");
    char c = SetAuthData("shared.example", "R", "from", "child", FALSE, 0) ? 'y' : 'n';
    (void)!write(up[1], &c, 1);
    (void)!read(down[0], &c, 1);  // keeps the store alive until the parent has looked
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(up[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  SetAppNameToVidOze("LoginShareApp");
  EXPECT_EQ(Got("shared.example", "R"), "from:child");
  (void)!write(down[1], &c, 1);
  int status = 0;
  waitpid(pid, &status, 0);
}

TEST_F(Logins, AProcessWithoutNamesKeepsItsOwnStore) {
  int up[2], down[2];
  ASSERT_EQ(pipe(up), 0);
  ASSERT_EQ(pipe(down), 0);
  pid_t pid = fork();
  if (pid == 0) {
    char c = SetAuthData("private.example", "R", "from", "child", FALSE, 0) ? 'y' : 'n';
    (void)!write(up[1], &c, 1);
    (void)!read(down[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(up[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  EXPECT_EQ(Got("private.example", "R"), "-");
  (void)!write(down[1], &c, 1);
  int status = 0;
  waitpid(pid, &status, 0);
}

TEST_F(Logins, SealedFormBodiesOpenUnderTheKeyOfTheSamePassword) {
  const char body[] = "name=value&x=%82%A0";
  uint32_t size = 0;
  ASSERT_TRUE(login::GetEncipheredBodySize(body, &size));
  std::string out(size + 20, '\0');
  uint32_t length = static_cast<uint32_t>(out.size());
  ASSERT_TRUE(login::EncipherFormBody("pw", body, sizeof body - 1, reinterpret_cast<BYTE*>(out.data()), &length));
  EXPECT_EQ(length, size);
  EXPECT_EQ(std::string(out, 0, length).find("name=value"), std::string::npos);

  char derived[128];
  DWORD n = sizeof derived;
  ASSERT_TRUE(PasskitDerive("pw", derived, &n));
  derived[8] = 0;
  std::string plain(length + 20, '\0');
  uint32_t plainLength = static_cast<uint32_t>(plain.size());
  ASSERT_TRUE(credcipher::CryptProcessWithKeyString(1, derived, reinterpret_cast<const uint8_t*>(out.data()), length,
                                                    reinterpret_cast<uint8_t*>(plain.data()), &plainLength));
  EXPECT_EQ(plain.substr(0, plainLength), std::string(body));

  char other[128];
  n = sizeof other;
  ASSERT_TRUE(PasskitDerive("pW", other, &n));
  EXPECT_NE(std::string(derived, 8), std::string(other, 8));
}

TEST_F(Logins, TheDialogShowsItsTextsAndGivesBackWhatWasTyped) {
  login::CLoginDialog d;
  d.message = "認証を行います。";
  d.target = "対象 : www.example (Members)";
  d.user = "prefill";
  d.password = "hidden";
  d.save = TRUE;
  INT_PTR result = 0;
  HWND dlg = login::CreateLoginDialog(&d, nullptr, &result);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  char text[256];
  GetWindowTextA(dlg, text, sizeof text);
  EXPECT_STREQ(text, "認証");
  GetDlgItemTextA(dlg, 1004, text, sizeof text);
  EXPECT_STREQ(text, "対象 : www.example (Members)");
  EXPECT_EQ(IsDlgButtonChecked(dlg, 1005), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 1001));  // a known user name: the password next
  EXPECT_EQ(pel::gdi::LookFaults(dlg), "");
  const std::string png = testing::TempDir() + "login-dialog.png";
  ASSERT_TRUE(pel::gdi::SaveWindowPng(dlg, png));
  std::remove(png.c_str());
  if (const char* keep = getenv("PEL_KEEP_PNG")) pel::gdi::SaveWindowPng(dlg, std::string(keep) + "/login-dialog.png");

  SetDlgItemTextA(dlg, 1000, "typed");
  SetDlgItemTextA(dlg, 1001, "word");
  CheckDlgButton(dlg, 1005, BST_UNCHECKED);
  SendMessageA(dlg, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(result, IDOK);
  EXPECT_STREQ(d.user, "typed");
  EXPECT_STREQ(d.password, "word");
  EXPECT_FALSE(d.save);
}

namespace {
HWND g_loginOwner = nullptr;
// A user at the modal dialog: types a login, ticks the save box off and presses OK.
void CALLBACK TypeAndConfirm(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  HWND dlg = FindWindowA(nullptr, "認証");
  if (!dlg) return;
  KillTimer(hwnd, id);
  g_loginOwner = GetWindow(dlg, GW_OWNER);
  SetDlgItemTextA(dlg, 1000, "typed");
  SetDlgItemTextA(dlg, 1001, "word");
  SendMessageA(GetDlgItem(dlg, 1005), BM_CLICK, 0, 0);
  SendMessageA(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
}
}  // namespace

// The login dialog as the modal class-library dialog it is: the access's fields in and out, the
// save box exchanged with "AuthSave", owned by the main frame window.
TEST_F(Logins, TheModalDialogFillsTheAccessAndTheSaveSetting) {
  HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetMainFrameWnd(frame);
  RegSaveAuthSave(1);
  CAccessObject a;
  accflat::Copy(&a.loginSite, "www.example (Members)");
  HWND timer = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  SetTimer(timer, 1, 20, &TypeAndConfirm);
  EXPECT_EQ(login::ShowLoginDialog(0, &a), IDOK);
  EXPECT_STREQ(a.loginUser, "typed");
  EXPECT_STREQ(a.loginPassword, "word");
  EXPECT_EQ(0, static_cast<int>(RegLoadAuthSave())) << "the box was ticked from the setting and then cleared";
  EXPECT_EQ(g_loginOwner, frame);
  DestroyWindow(timer);
  DestroyWindow(frame);
}

TEST_F(Logins, CancelKeepsTheLoginFields) {
  login::CLoginDialog d;
  INT_PTR result = 0;
  HWND dlg = login::CreateLoginDialog(&d, nullptr, &result);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 1000));
  SetDlgItemTextA(dlg, 1000, "typed");
  SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(d.user.IsEmpty());
}
