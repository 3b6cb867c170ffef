#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "pel/testing.h"
#include "regtool/regtext.h"
#include "win32/windows.h"

using pel::registry::Key;
using pel::registry::Value;

namespace {

// Runs regtool with UTF-8 arguments; its standard output lands in *out.
int RegTool(const std::vector<std::string>& args, std::string* out = nullptr) {
  pel::testing::ScratchDir dir("regtool");
  std::vector<std::string> argv{pel::testing::BinPath("regtool")};
  argv.insert(argv.end(), args.begin(), args.end());
  pel::testing::ProgramRun run = pel::testing::RunCaptured(argv, dir.path());
  if (out) *out = run.out;
  return run.code;
}

Key ReadAll(HKEY root, const char* path) {
  Key tree;
  EXPECT_EQ(pel::registry::ReadTree(root, path, &tree), ERROR_SUCCESS) << path;
  return tree;
}

std::string Sz(const std::string& text) { return text + '\0'; }

// UTF-8 text as a terminal passes it (plain literals are CP932 here).
std::string U8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

}  // namespace

TEST(RegTool, ExportThenImportIntoAFreshStateRootGivesAnEqualTree) {
  // Names and data that stress the text: double-byte names ending in 0x5C, quotes, backslashes,
  // the escape characters, control characters, a vendor code with no round trip (0xFA4A), bytes
  // that are no CP932 at all, and every kind of data in forms both canonical and not.
  Key tree{"", "VADUDI", {}, {}};
  tree.values = {
      {"", REG_SZ, Sz("既定の値")},
      {"表示", REG_SZ, Sz("ソフト\\\"引用\" %x%")},
      {"with\\backslash", REG_EXPAND_SZ, Sz("%TEMP%\\box")},
      {"tab\there\nnewline", REG_SZ, "not terminated"},
      {"\xFA\x4A vendor", REG_SZ, Sz("\xFA\x4A\xED\x40")},
      {"bad \x80\xFF", REG_BINARY, std::string("\0\x80\xFF", 3)},
      {"multi", REG_MULTI_SZ, std::string("一\0two\0\0", 9)},
      {"multi empty", REG_MULTI_SZ, std::string("\0", 1)},
      {"multi odd", REG_MULTI_SZ, std::string("a\0\0b", 4)},
      {"dword", REG_DWORD, std::string("\x11\0\0\0", 4)},
      {"short dword", REG_DWORD, "\x11"},
      {"none", REG_NONE, ""},
      {"odd type", 0xDEADBEEF, "xyz"},
  };
  tree.subkeys = {
      {"Zeta", "", {{"z", REG_DWORD, std::string("\1\0\0\0", 4)}}, {{"Deeper", "cls", {}, {{"Deepest", "", {}, {}}}}}},
      {"表示%]", "", {{"a", REG_SZ, Sz("b")}}, {}},
      {"Alpha \x81", "", {}, {}},
      {"\xFA\x4A\t", "", {}, {}},
  };
  ASSERT_EQ(pel::registry::WriteTree(HKEY_CURRENT_USER, "Software\\Pellucrane\\Box", tree), ERROR_SUCCESS);
  Key before = ReadAll(HKEY_CURRENT_USER, "Software\\Pellucrane\\Box");

  pel::testing::ScratchDir dir("export");
  std::string file = dir / "box.txt";
  ASSERT_EQ(RegTool({"export", "HKCU\\software\\pellucrane\\box", file}), 0);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string text = pel::testing::ReadFile(file);
  EXPECT_EQ(text.rfind("regtool 1\n", 0), 0u);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Pellucrane\\Box] class=\"VADUDI\""), std::string::npos);

  pel::testing::FreshStateRoot fresh;
  ASSERT_EQ(RegTool({"import", file}), 0);
  Key after = ReadAll(HKEY_CURRENT_USER, "Software\\Pellucrane\\Box");
  EXPECT_EQ(after, before);
  EXPECT_EQ(after.subkeys.at(0).subkeys.at(0).className, "cls");
  std::vector<std::string> path;
  ASSERT_EQ(pel::registry::ReadTree(HKEY_CURRENT_USER, "SOFTWARE\\PELLUCRANE\\BOX", &after, 0, &path), ERROR_SUCCESS);
  EXPECT_EQ(path, (std::vector<std::string>{"HKEY_CURRENT_USER", "Software", "Pellucrane", "Box"}));
}

TEST(RegTool, CommandsSpeakUtf8AtTheTerminal) {
  pel::testing::FreshStateRoot root;  // the listing below sees only this test's keys
  // The arguments below are UTF-8, as a terminal passes them; the registry holds CP932.
  const std::string key = U8(u8"HKCU\\Software\\テスト");
  const std::string name = U8(u8"名前");
  const std::string text = U8(u8"日本語の値");
  ASSERT_EQ(RegTool({"set", key, name, "sz", text}), 0);
  ASSERT_EQ(RegTool({"set", key, "count", "dword", "0x10"}), 0);
  ASSERT_EQ(RegTool({"set", key, "list", "multi", "a", U8(u8"び")}), 0);
  ASSERT_EQ(RegTool({"set", key, "", "binary", "01,02", "ff"}), 0);

  HKEY h;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\テスト", 0, KEY_READ, &h), ERROR_SUCCESS);
  char data[64];
  DWORD size = sizeof data, type = 0;
  ASSERT_EQ(RegQueryValueExA(h, "名前", nullptr, &type, reinterpret_cast<BYTE*>(data), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(data, size), Sz("日本語の値"));  // CP932 literal
  RegCloseKey(h);

  std::string out;
  ASSERT_EQ(RegTool({"get", key, name}, &out), 0);
  EXPECT_EQ(out, text + "\n");
  ASSERT_EQ(RegTool({"get", key, "COUNT"}, &out), 0);
  EXPECT_EQ(out, "16\n");
  ASSERT_EQ(RegTool({"get", key, "list"}, &out), 0);
  EXPECT_EQ(out, U8(u8"a\nび\n"));
  ASSERT_EQ(RegTool({"get", key}, &out), 0);
  EXPECT_EQ(out, "01 02 ff\n");
  ASSERT_EQ(RegTool({"list", "HKCU\\Software"}, &out), 0);
  EXPECT_EQ(out, U8(u8"[HKEY_CURRENT_USER\\Software]\n[HKEY_CURRENT_USER\\Software\\テスト]\n"));
  ASSERT_EQ(RegTool({"list", key}, &out), 0);
  EXPECT_EQ(out, U8(u8"[HKEY_CURRENT_USER\\Software\\テスト]\n\"名前\"=\"日本語の値\"\n\"count\"=dword:00000010\n"
                 u8"\"list\"=multi:\"a\",\"び\"\n@=hex:01,02,ff\n"));

  ASSERT_EQ(RegTool({"delete", key, name}), 0);
  EXPECT_EQ(RegTool({"get", key, name}), 1);
  ASSERT_EQ(RegTool({"deltree", key}), 0);
  EXPECT_EQ(RegTool({"list", key}), 1);

  // Usage faults exit with 2 and change nothing.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {},
           {"bogus"},
           {"get", "HKEY_NOWHERE\\x"},
           {"set", key, "v", "dword", "4294967296"},
           {"set", key, "v", "sz"},
           {"set", key, "v", "binary", "0g"},
           {"set", key, "v", "float", "1"},
           {"set", key, "\xFF", "sz", "x"},  // not UTF-8
       })
    EXPECT_EQ(RegTool(args), 2) << (args.empty() ? "" : args[0]);
  EXPECT_EQ(RegTool({"list", key}), 1);
  EXPECT_EQ(RegTool({"deltree", "HKLM"}), 1);  // a root is never deleted
}

TEST(RegTool, ValueLinesUseTheReadableFormOnlyWhereItIsExact) {
  struct Case {
    Value value;
    std::string line;
  };
  const Case cases[] = {
      {{"v", REG_SZ, Sz("abc")}, "\"v\"=\"abc\""},
      {{"v", REG_SZ, "abc"}, "\"v\"=hex(1):61,62,63"},
      {{"v", REG_SZ, std::string("a\0b\0", 4)}, "\"v\"=hex(1):61,00,62,00"},
      {{"v", REG_EXPAND_SZ, Sz("%A%")}, "\"v\"=expand:\"%A%\""},
      {{"v", REG_MULTI_SZ, std::string("a\0b\0\0", 5)}, "\"v\"=multi:\"a\",\"b\""},
      {{"v", REG_MULTI_SZ, std::string("\0", 1)}, "\"v\"=multi:"},
      {{"v", REG_MULTI_SZ, std::string("a\0", 2)}, "\"v\"=hex(7):61,00"},
      {{"v", REG_DWORD, std::string("\x0A\0\0\x80", 4)}, "\"v\"=dword:8000000a"},
      {{"v", REG_DWORD, "\x0A"}, "\"v\"=hex(4):0a"},
      {{"v", REG_BINARY, ""}, "\"v\"=hex:"},
      {{"", REG_NONE, "\x01"}, "@=hex(0):01"},
      {{"q\"b\\", REG_SZ, Sz("\x01")}, "\"q\\\"b\\\\\"=\"\\x01\""},
      {{"表", REG_SZ, Sz("\xFA\x4A")}, U8(u8"\"表\"=\"\\xfa\\x4a\"")},  // 0xFA4A reads back as 0x8754
  };
  for (const Case& c : cases) {
    std::string line = pel::regtool::ValueLine(c.value);
    EXPECT_EQ(line, c.line);
    std::vector<pel::regtool::RootTree> roots;
    std::string error;
    ASSERT_TRUE(pel::regtool::ParseText("regtool 1\n[HKCU]\n" + line + "\n", &roots, &error)) << error;
    EXPECT_EQ(roots.at(0).tree.values.at(0), c.value) << line;
  }
}

TEST(RegTool, ImportRefusesBrokenTextAndWritesNothing) {
  struct Case {
    std::string text, error;
  };
  const Case cases[] = {
      {"", "not a regtool export"},
      {"REGEDIT4\n[HKCU\\x]\n", "line 1: not a regtool export"},
      {"regtool 1\n\"v\"=\"x\"\n", "line 2: a value before any key"},
      {"regtool 1\n[HKCU\\x\n", "line 2: missing ']'"},
      {"regtool 1\n[HKEY_NOWHERE\\x]\n", "unknown root key"},
      {"regtool 1\n[HKCU\\a\\\\b]\n", "empty key name"},
      {"regtool 1\n[HKCU\\a%5Cb]\n", "backslash in key name"},
      {"regtool 1\n[HKCU\\a%zz]\n", "bad % escape"},
      {"regtool 1\n[HKCU\\" + std::string(256, 'k') + "]\n", "key name too long"},
      {"regtool 1\n[HKCU] klass=\"x\"\n", "unexpected text after ']'"},
      {"regtool 1\n[HKCU]\n\"v\"=\"open\n", "line 3: unterminated text"},
      {"regtool 1\n[HKCU]\n\"v\"=\"\\q\"\n", "bad escape"},
      {"regtool 1\n[HKCU]\n\"v\"=dword:123456789\n", "bad hex number"},
      {"regtool 1\n[HKCU]\n\"v\"=hex:1,2\n", "bad hex byte"},
      {"regtool 1\n[HKCU]\n\"v\"=hex(zz):\n", "bad hex number"},
      {"regtool 1\n[HKCU]\n\"v\"=float:1\n", "unknown kind of value"},
      {"regtool 1\n[HKCU]\n\"v\"=\"a\" trailing\n", "unexpected text after the value"},
      {"regtool 1\n[HKCU]\n\"\"=\"a\"\n", "the default value is written @"},
      {"regtool 1\n[HKCU]\n\"" + std::string(16384, 'v') + "\"=\"a\"\n", "value name too long"},
      {"regtool 1\n[HKCU]\n\"v\"=\"\xE2\x82\xAC\"\n", "text that CP932 cannot hold"},  // the euro sign
  };
  for (const Case& c : cases) {
    std::vector<pel::regtool::RootTree> roots;
    std::string error;
    EXPECT_FALSE(pel::regtool::ParseText(c.text, &roots, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }

  // Through the tool: the good lines before the fault are not written either.
  pel::testing::ScratchDir dir("import");
  pel::testing::WriteFile(dir / "bad.txt", "regtool 1\n[HKCU\\Software\\Half]\n\"ok\"=\"x\"\n\"bad\"=hex:zz\n");
  EXPECT_EQ(RegTool({"import", dir / "bad.txt"}), 1);
  HKEY h;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Half", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
}
