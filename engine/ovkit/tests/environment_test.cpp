// Each test runs in a process of its own (as CTest runs them), so each starts with a fresh
// program environment: the preference file is read at most once per process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ovkit/environment.h"
#include "ovkit/exception.h"
#include "ovkit/msgreg.h"
#include "pel/testing.h"
#include "win32/testclock.h"
#include "win32/windows.h"

using namespace orvane;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

namespace {

class CaptureErrors {
 public:
  CaptureErrors() : saved_(std::cerr.rdbuf(text_.rdbuf())) {}
  ~CaptureErrors() { std::cerr.rdbuf(saved_); }
  std::string Take() {
    std::string s = text_.str();
    text_.str("");
    return s;
  }

 private:
  std::ostringstream text_;
  std::streambuf* saved_;
};

std::string Value(const char* name) {
  const char* v = nullptr;
  return Environment::LookupValue(name, &v) ? "<unbound>" : std::string(v);
}

// Runs the parser over the words (argv[0] first) and gives back the surviving words.
std::vector<std::string> Parse(std::vector<std::string> words, int report = 1) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(words.size());
  char** p = argv.data();
  Environment::ParseCommandLine(&argc, &p, report, 1);
  std::vector<std::string> out;
  for (int i = 0; i < argc; ++i) out.emplace_back(p[i]);
  EXPECT_EQ(p[argc], nullptr);
  return out;
}

void SetRegistryString(const char* path, const char* name, const char* value) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                           static_cast<DWORD>(std::strlen(value) + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace

TEST(Environment, SourcesInOrderOfPrecedence) {
  ScratchDir dir("env");
  for (const char* name : {"TestCmd", "TestShell", "TestReg", "TestPref", "TestDefault", "TestExe", "TestType"})
    Environment::AddArgument(name, "default");
  Environment::AddArgument("TestUnbound", nullptr);
  Environment::AddFlag("TestFlag", 0, 0);
  Environment::AddFlag("TestTrueFlag", 0, 1);
  WriteFile(dir / "prefs", "TestCmd pref\nTestShell pref\nTestReg pref\nTestPref pref\n");
  setenv("ORVANE_TESTCMD", "shell", 1);
  setenv("ORVANE_TESTSHELL", "shell", 1);
  setenv("ORVANE_PREFERENCES", (dir / "prefs").c_str(), 1);
  SetRegistryString("SOFTWARE\\ORVANETEK", "TestReg", "registry");
  SetRegistryString("SOFTWARE\\ORVANETEK", "TestCmd", "registry");
  // Executable, program and maker levels: the most specific one wins; non-strings are ignored.
  SetRegistryString("SOFTWARE\\ORVANETEK", "TestExe", "maker");
  SetRegistryString("SOFTWARE\\ORVANETEK\\Orvane", "TestExe", "program");
  SetRegistryString("SOFTWARE\\ORVANETEK\\Orvane\\ovkit_tests", "TestExe", "executable");
  SetRegistryString("SOFTWARE\\ORVANETEK", "TestType", "maker");
  HKEY program;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ORVANETEK\\Orvane", 0, KEY_ALL_ACCESS, &program), 0);
  DWORD number = 5;
  RegSetValueExA(program, "TestType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(program);

  Parse({"prog", "--TestCmd=command"});
  // The preference file is read first, and the shell still beats it afterwards.
  EXPECT_EQ(Value("TestPref"), "pref");
  struct Expect {
    const char* name;
    const char* value;
    const char* source;
  } expected[] = {
      {"TestCmd", "command", "command line"}, {"TestShell", "shell", "shell"},
      {"TestReg", "registry", "registry"},    {"TestPref", "pref", "preference file"},
      {"TestDefault", "default", "default"},  {"TestExe", "executable", "registry"},
      {"TestType", "maker", "registry"},      {"TestUnbound", "<unbound>", "none"},
  };
  for (const Expect& e : expected) {
    EXPECT_EQ(Value(e.name), e.value) << e.name;
    EXPECT_STREQ(Environment::ValueSource(e.name), e.source) << e.name;
  }
  EXPECT_EQ(Environment::LookupFlag("TestFlag"), 0);
  EXPECT_EQ(Environment::LookupFlag("TestTrueFlag"), 1);
  EXPECT_EQ(Value("NeverDeclared"), "<unbound>");

  // Resolved values stay fixed; SetValue replaces them at once.
  setenv("ORVANE_TESTDEFAULT", "late", 1);
  EXPECT_EQ(Value("TestDefault"), "default");
  Environment::SetValue("TestDefault", "program");
  EXPECT_EQ(Value("TestDefault"), "program");
  // Before resolution, a value set by the program still yields to the shell.
  Environment::AddArgument("TestSetEarly", nullptr);
  Environment::SetValue("TestSetEarly", "program");
  setenv("ORVANE_TESTSETEARLY", "shell", 1);
  EXPECT_EQ(Value("TestSetEarly"), "shell");
}

// The registry keys are opened once for a burst of lookups; keys and values made later are
// still found: values at once through the open keys, new keys after the keys are opened again.
TEST(Environment, RegistryChangesAfterTheFirstLookupAreSeen) {
  ASSERT_TRUE(pel::win32::StartTestClock(1000000));
  for (const char* name : {"LateFirst", "LateMaker", "LateProgram", "LateExe"})
    Environment::AddArgument(name, nullptr);
  EXPECT_EQ(Value("LateFirst"), "<unbound>");  // no maker key yet
  SetRegistryString("SOFTWARE\\ORVANETEK", "LateMaker", "maker");
  SetRegistryString("SOFTWARE\\ORVANETEK\\Orvane", "LateProgram", "program");
  SetRegistryString("SOFTWARE\\ORVANETEK\\Orvane\\ovkit_tests", "LateExe", "executable");
  pel::win32::AdvanceTestClock(2000);
  EXPECT_EQ(Value("LateMaker"), "maker");
  SetRegistryString("SOFTWARE\\ORVANETEK\\Orvane", "LateExe", "program");
  SetRegistryString("SOFTWARE\\ORVANETEK", "LateProgram", "maker");
  EXPECT_EQ(Value("LateProgram"), "program");  // the open keys read current values
  EXPECT_EQ(Value("LateExe"), "executable");
  EXPECT_STREQ(Environment::ValueSource("LateExe"), "registry");
}

TEST(Environment, TypedLookups) {
  struct Case {
    const char* text;
    int32_t asLong;
    double asDouble;
  } cases[] = {
      {"  -42abc", -42, -42.0}, {"+7", 7, 7.0}, {"abc", 0, 0.0}, {"2.5e1x", 2, 25.0}, {"\t0x10", 0, 16.0},
  };
  for (const Case& c : cases) {
    Environment::AddArgument("Number", c.text);
    int32_t l = -1;
    double d = -1;
    EXPECT_EQ(Environment::LookupValue("Number", &l), 0);
    EXPECT_EQ(Environment::LookupValue("Number", &d), 0);
    EXPECT_EQ(l, c.asLong) << c.text;
    EXPECT_DOUBLE_EQ(d, c.asDouble) << c.text;
  }
  const EnvWord words[] = {{"fast", 0}, {"Normal", 1}, {nullptr, 0}};
  Environment::AddArgument("Speed", "NORMAL");
  Environment::AddArgument("Other", "slow");
  int32_t w = -1;
  EXPECT_EQ(Environment::LookupValue("Speed", words, &w), 0);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(Environment::LookupValue("Other", words, &w), 1);
  EXPECT_EQ(w, 1);  // unchanged on failure

  int32_t truth = 7;
  for (const char* yes : {"true", "Yes", "ON"}) {
    EXPECT_EQ(Environment::ParseBoolean(yes, &truth), 0);
    EXPECT_EQ(truth, 1);
  }
  for (const char* no : {"false", "no", "Off"}) {
    EXPECT_EQ(Environment::ParseBoolean(no, &truth), 0);
    EXPECT_EQ(truth, 0);
  }
  EXPECT_EQ(Environment::ParseBoolean("maybe", &truth), 1);
  EXPECT_EQ(truth, 0);
  EXPECT_THROW(Environment::AddArgument(nullptr, "x"), InvalidArgument);
  EXPECT_THROW(Environment::AddCallback(nullptr), InvalidArgument);
}

TEST(Environment, CommandLine) {
  Environment::AddArgument("TempDir", nullptr);
  Environment::AddFlag("Help", 'h', 0);
  Environment::AddArgument("Size", 's', nullptr);
  CaptureErrors errors;
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> survivors;
    const char* messages;
  } cases[] = {
      {{"p", "--Debug"}, {"p"}, ""},
      {{"p", "--Debug=off"}, {"p"}, ""},
      {{"p", "--Debug=maybe"}, {"p", "--Debug=maybe"}, "Flag 'DEBUG' was not given bad value 'maybe'.\n"},
      {{"p", "a", "--Home"}, {"p", "a", "--Home"}, "Argument '--Home' requires a value, so it was ignored.\n"},
      {{"p", "--home=C:/x", "b"}, {"p", "b"}, ""},
      {{"p", "--TempDir:=Home"}, {"p"}, ""},
      {{"p", "--TempDir:Home"}, {"p", "--TempDir:Home"}, "Bad character after ':' in definition of 'TempDir'.\n"},
      {{"p", "--Size:=Nothing"}, {"p", "--Size:=Nothing"},
       "Definition of 'Size' refers to unbound variable 'Nothing'.\n"},
      {{"p", "--Nope=1", "-x", "--=v"}, {"p", "--Nope=1", "-x", "--=v"},
       "Unknown argument --Nope\nBad argument -x.\nBad argument '--=v'.\n"},
      {{"p", "-hS"}, {"p", "-hS"}, "Flag 'HELP' was not given bad value 'S'.\n"},
      {{"p", "-s", "-3", "f", "--", "-", "g"}, {"p", "f", "--", "-", "g"},
       "Warning: Argument '-s' given value '-3' that looks like an argument.\n"},
      {{"p", "-s12"}, {"p"}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parse(c.args), c.survivors) << c.args[1];
    EXPECT_EQ(errors.Take(), c.messages) << c.args[1];
  }
  EXPECT_EQ(Environment::LookupFlag("Debug"), 0);  // off, and "maybe" left it so
  EXPECT_EQ(Value("Home"), "C:/x");
  EXPECT_EQ(Value("TempDir"), "C:/x");
  EXPECT_EQ(Value("Size"), "12");
  EXPECT_EQ(Environment::LookupFlag("Usage"), 1);  // a reported error asks for the usage text

  // --Home= is an empty value, not an unbound one; without the report flag nothing is said.
  Parse({"p", "--Home="}, 0);
  EXPECT_EQ(Value("Home"), "");
  Parse({"p", "--Nope"}, 0);
  EXPECT_EQ(errors.Take(), "");
}

TEST(Environment, ProgramNameSelectsPrefixesAndKeys) {
  ScratchDir dir("env");
  Environment::AddArgument("ToolShell", nullptr);
  Environment::AddArgument("ToolReg", nullptr);
  Environment::AddArgument("ToolPref", nullptr);
  Environment::AddArgument("OtherPref", "kept");
  setenv("TOOL_TOOLSHELL", "tool", 1);
  setenv("ORVANE_TOOLSHELL", "orvane", 1);
  SetRegistryString("SOFTWARE\\ORVANETEK\\Tool", "ToolReg", "tool key");
  WriteFile(dir / "prefs", "tool.ToolPref yes\nOther.OtherPref no\nTool.Missing 1\n");
  CaptureErrors errors;
  Parse({"p", "--ProgramName=Tool", "--Preferences", dir / "prefs"});
  EXPECT_STREQ(Environment::GetProgramName(), "Tool");
  EXPECT_EQ(Value("ToolShell"), "tool");
  EXPECT_EQ(Value("ToolReg"), "tool key");
  EXPECT_EQ(Value("ToolPref"), "yes");
  EXPECT_EQ(Value("OtherPref"), "kept");
  // The location is that of the last token read, the value after the name.
  EXPECT_EQ(errors.Take(), "Error at offset 50 in \"" + dir / "prefs" + "\":\nBad variable 'MISSING'.\n");
}

TEST(Environment, TracerSettingsComeFromTheEnvironment) {
  ScratchDir dir("trace");
  std::string log = dir / "trace.log";
  Parse({"p", "--TraceMode=513", "--LogFile", log});
  EXPECT_EQ(Tracer::globalMode, 513u);
  *Tracer::traceStream << "a line" << std::endl;
  EXPECT_EQ(pel::testing::ReadFile(log), "a line\n");
  Parse({"p", "--TraceAll", "--TraceMode=1"});
  EXPECT_EQ(Tracer::globalMode, 0xFFFFFFFFu);
}

TEST(PreferenceFiles, LineForms) {
  ScratchDir dir("prefs");
  for (const char* name : {"PA", "PB", "PC", "PD", "PE", "PF", "PG", "PH", "PI", "PJ", "PK"})
    Environment::AddArgument(name, nullptr);
  Environment::AddArgument("PCmd", nullptr);
  Environment::AddFlag("PFlag", 0, 0);
  Environment::AddFlag("PBadFlag", 0, 0);
  Environment::AddFlag("POffFlag", 0, 1);
  WriteFile(dir / "inc", "PK = \"from the include\"\n");
  const std::string content =
      "; a comment line\n"
      "PA = plain value ; a comment\n"
      "PB \"quoted ; kept\"   \n"
      "pc=\"esc\\t\"\n"
      "PD := PA\n"
      "PE C:/dir/file  \r\n"
      "PFlag\n"
      "POffFlag off\n"
      "PBadFlag = perhaps\n"
      "PF =\n"
      "PG\n"
      "Unknown value is ignored\n"
      "PCmd from file\n"
      "PH := Nowhere\n"
      "PI = \"a\" b\n"
      "#INCLUDE \"" + dir / "inc" + "\"\n"
      "#include\n"
      "# a hash comment\n"
      "#inc is a comment\n"
      "PJ = \"open\n"
      "= stray\n"
      "PA never read\n";
  WriteFile(dir / "prefs", content);
  Parse({"p", "--PCmd=command"});
  CaptureErrors errors;
  Environment::ReadPrefFile((dir / "prefs").c_str());
  struct Expect {
    const char* name;
    const char* value;
  } expected[] = {
      {"PA", "plain value"}, {"PB", "quoted ; kept"}, {"PC", "esc\t"},    {"PD", "plain value"},
      {"PE", "C:/dir/file"}, {"PF", "<unbound>"},     {"PG", "<unbound>"}, {"PCmd", "command"},
      {"PH", "<unbound>"},   {"PI", "<unbound>"},     {"PJ", "<unbound>"}, {"PK", "from the include"},
  };
  for (const Expect& e : expected) EXPECT_EQ(Value(e.name), e.value) << e.name;
  EXPECT_EQ(Environment::LookupFlag("PFlag"), 1);
  EXPECT_EQ(Environment::LookupFlag("POffFlag"), 0);
  EXPECT_EQ(Environment::LookupFlag("PBadFlag"), 0);

  auto at = [&](const std::string& marker) { return std::to_string(content.find(marker)); };
  const std::string file = "\"" + dir / "prefs" + "\":\n";
  const std::string expectedErrors =
      "Warning at offset " + at("perhaps") + " in " + file + "Flag 'PBADFLAG' was not given bad value 'perhaps'.\n" +
      "Error at offset " + at("\nPG") + " in " + file + "Bad definition of 'PF'.\n" +
      "Error at offset " + at("\nUnknown") + " in " + file + "Variable 'PG' requires a value, so it was ignored.\n" +
      "Warning at offset " + at("Nowhere") + " in " + file + "Definition of 'PH' refers to unbound variable 'Nowhere'.\n" +
      "Warning at offset " + at("b\n#INCLUDE") + " in " + file + "Warning: End-of-line expected.\n" +
      "Error at offset " + at("\n# a hash") + " in " + file + "Expected file name after #include\n" +
      "Error at offset " + at("\"open") + " in " + file + "Bad definition of 'PJ'.\n" +
      "Error at offset " + at("= stray") + " in " + file + "Unexpected token '='\n";
  EXPECT_EQ(errors.Take(), expectedErrors);
}

TEST(PreferenceFiles, BadFilesAreReportedNotFatal) {
  ScratchDir dir("bad");
  Environment::AddArgument("BX", nullptr);
  Environment::AddArgument("BY", nullptr);
  WriteFile(dir / "quote", "BX = \"never closed\nBY after\n");
  WriteFile(dir / "a", "#include \"" + dir / "b" + "\"\nBX from a\n");
  WriteFile(dir / "b", "#include \"" + dir / "a" + "\"\n");
  WriteFile(dir / "ref", "BX := NoSuchVariable\n");
  CaptureErrors errors;
  Environment::ReadPrefFile((dir / "quote").c_str());
  EXPECT_EQ(errors.Take(), "Error at offset 5 in \"" + dir / "quote" + "\":\nBad definition of 'BX'.\n");
  EXPECT_EQ(Value("BY"), "after");  // reading goes on with the next line

  Environment::ReadPrefFile((dir / "a").c_str());
  EXPECT_EQ(errors.Take(), "Error at offset 9 in \"" + dir / "b" + "\":\nInclude cycle: \"" + dir / "a" +
                               "\" is already being read.\n");
  Environment::ReadPrefFile((dir / "ref").c_str());
  EXPECT_EQ(errors.Take(), "Warning at offset 6 in \"" + dir / "ref" +
                               "\":\nDefinition of 'BX' refers to unbound variable 'NoSuchVariable'.\n");
  EXPECT_EQ(Value("BX"), "from a");

  // A chain deeper than the limit stops with a report; devices and missing files are not read.
  for (int i = 0; i < 20; ++i)
    WriteFile(dir / ("chain" + std::to_string(i)), "#include \"" + dir / ("chain" + std::to_string(i + 1)) + "\"\n");
  Environment::ReadPrefFile((dir / "chain0").c_str());
  std::string deep = dir / ("chain" + std::to_string(Environment::kMaxIncludeDepth));
  EXPECT_NE(errors.Take().find("Too many nested includes: \"" + deep + "\" was not read.\n"), std::string::npos);
  WriteFile(dir / "dev", "#include \"/dev/zero\"\n#include \"" + dir / "missing" + "\"\n");
  Environment::ReadPrefFile((dir / "dev").c_str());
  EXPECT_EQ(errors.Take(), "Error at offset 9 in \"" + dir / "dev" +
                               "\":\nUnable to read preference file \"/dev/zero\".\nError at offset 30 in \"" +
                               dir / "dev" + "\":\nUnable to read preference file \"" + dir / "missing" + "\".\n");
  Environment::ReadPrefFile((dir / "nothing").c_str());
  EXPECT_EQ(errors.Take(), "Unable to read preference file \"" + dir / "nothing" + "\".\n");
}

TEST(PreferenceFiles, FoundThroughHomeWhichStaysFixed) {
  ScratchDir dir("home");
  Environment::AddArgument("HX", nullptr);
  WriteFile(dir / "ovprefs", "Home /somewhere/else\nPreferences " + dir / "other" + "\nHX from home\n");
  WriteFile(dir / "other", "HX from other\n");
  setenv("ORVANE_HOME", dir.path().c_str(), 1);
  EXPECT_EQ(Value("HX"), "from home");
  EXPECT_EQ(Value("Home"), dir.path());
  // Naming another file in a preference file sets the variable but reads nothing more.
  EXPECT_EQ(Value("Preferences"), dir / "other");
}

TEST(PreferenceFiles, CurrentFolderComesBeforeHome) {
  ScratchDir dir("cwd"), home("home");
  Environment::AddArgument("CX", nullptr);
  WriteFile(dir / "ovprefs", "CX here\n");
  WriteFile(home / "ovprefs", "CX home\n");
  setenv("ORVANE_HOME", home.path().c_str(), 1);
  std::string saved(4096, '\0');
  ASSERT_NE(getcwd(saved.data(), saved.size()), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::string value = Value("CX");
  ASSERT_EQ(chdir(saved.c_str()), 0);
  EXPECT_EQ(value, "here");
}
