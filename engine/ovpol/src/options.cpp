#include "ovpol/options.h"

#include <cstring>

#include "ovkit/goal.h"
#include "ovkit/messages.h"
#include "ovkit/osfile.h"
#include "ovkit/symbol.h"
#include "ovpol/catalogue.h"

namespace orvane {

const char* OrvaneSupport::locale = "ja_JP";

namespace {

const char* const kNotSet = "<NOT SET>";

std::ostream& PadTo(std::ostream& out, int current, int target) {
  ORV_GOAL("ovpol", "", "PadTo");
  int blanks = (target > current ? target - current : 0) + 1;
  for (int i = 0; i < blanks; ++i) out << ' ';
  return out;
}

int Length(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

const char* Text(const char* text) { return text ? text : ""; }

template <class F>
void ForEach(ProgramOption* const* list, F f) {
  if (!list) return;
  for (ProgramOption* const* p = list; *p; ++p) f(**p);
}

const char* TempDirText() { return Text(OSFile::TempDir()); }

const char* PreferencesText() {
  const char* value;
  return Environment::LookupValue("Preferences", &value) ? kNotSet : value;
}

void OptionLine(std::ostream& out, ProgramOption& option, int showDefaults) {
  if (option.letter)
    out << "  -" << option.letter << ", ";
  else
    out << "      ";
  out << "--" << Text(option.name);
  PadTo(out, Length(option.name) + 8, 24) << "[";
  if (showDefaults)
    option.OutputDefaultValue(out);
  else
    option.OutputValue(out);
  out << "]\n";
  option.OutputDescription(out);
}

void ValueLine(std::ostream& out, const char* label, int indent, const char* value) {
  out << (indent ? "  " : "") << label << ":";
  PadTo(out, Length(label) + 1 + indent, 20) << value << "\n";
}

}  // namespace

// Option classes

std::ostream& StringProgramOption::OutputDefaultValue(std::ostream& out) {
  if (!defaultValue) return out << "none";
  return out << '"' << defaultValue << '"';
}

void StringProgramOption::GetValue() { Environment::LookupValue(name, variable); }

std::ostream& StringProgramOption::OutputValue(std::ostream& out) {
  return out << (*variable ? *variable : "<NULL>");
}

std::ostream& LongProgramOption::OutputDefaultValue(std::ostream& out) { return out << defaultValue; }

void LongProgramOption::GetValue() { Environment::LookupValue(name, variable); }

std::ostream& LongProgramOption::OutputValue(std::ostream& out) { return out << *variable; }

std::ostream& DoubleProgramOption::OutputDefaultValue(std::ostream& out) { return out << defaultValue; }

void DoubleProgramOption::GetValue() { Environment::LookupValue(name, variable); }

std::ostream& DoubleProgramOption::OutputValue(std::ostream& out) { return out << *variable; }

namespace {
std::ostream& Truth(std::ostream& out, int32_t value, const char* trueText, const char* falseText) {
  if (value) return out << "true (" << Text(trueText) << ")";
  return out << "false (" << Text(falseText) << ")";
}
}  // namespace

std::ostream& FlagProgramOption::OutputDefaultValue(std::ostream& out) {
  return Truth(out, defaultValue, trueText, falseText);
}

std::ostream& FlagProgramOption::OutputDescription(std::ostream& out) { return out; }

void FlagProgramOption::GetValue() { *variable = Environment::LookupFlag(name); }

std::ostream& FlagProgramOption::OutputValue(std::ostream& out) {
  return Truth(out, *variable, trueText, falseText);
}

const char* EnumProgramOption::FindString(int32_t value) const {
  if (words)
    for (const EnvWord* w = words; w->word; ++w)
      if (w->value == value) return w->word;
  return "";
}

std::ostream& EnumProgramOption::OutputDefaultValue(std::ostream& out) { return out << FindString(defaultValue); }

std::ostream& EnumProgramOption::OutputDescription(std::ostream& out) {
  out << "\t    one of: ";
  if (words)
    for (const EnvWord* w = words; w->word; ++w) out << (w == words ? "" : ", ") << w->word;
  return out << "\n";
}

void EnumProgramOption::GetValue() { Environment::LookupValue(name, words, variable); }

std::ostream& EnumProgramOption::OutputValue(std::ostream& out) { return out << FindString(*variable); }

// OrvaneSupport

int OrvaneSupport::SetupProgram(int* argc, char*** argv, const char* programName,
                                ProgramOption* const* programOptions, ProgramOption* const* cachingOptions,
                                std::ostream& out, int exitCode) {
  ORV_GOAL("ovpol", "OrvaneSupport", "SetupProgram");
  Goal0 activity(&orvGoalLocation_, Msg2003);
  Environment::SetProgramName(programName);
  AddEnvironmentArgs(programOptions, cachingOptions);
  Environment::ParseCommandLine(argc, argv, 1, 1);
  GetEnvironmentArgs(programOptions, cachingOptions);
  if (Environment::LookupFlag("Help") || Environment::LookupFlag("Usage"))
    ShowUsageAndExit(programName, programOptions, cachingOptions, out, exitCode, 0);
  if (Environment::LookupFlag("ShowDefaults"))
    ShowUsageAndExit(programName, programOptions, cachingOptions, out, exitCode, 1);
  if (Environment::LookupFlag("ShowPrefs")) {
    OutputEnvironmentValues(programOptions, cachingOptions, out);
    return 1;
  }
  return 0;
}

void OrvaneSupport::AddEnvironmentArgs(ProgramOption* const* programOptions, ProgramOption* const* cachingOptions) {
  ORV_GOAL("ovpol", "OrvaneSupport", "AddEnvironmentArgs");
  Goal0 activity(&orvGoalLocation_, Msg2004);
  // A second set-up in the process (a builder's next build, the server's other language) finds
  // its options declared: declaring them again would drop what the command line, the preference
  // file (read once) or the program set, the data path among them.
  // The help flags are asked anew.
  auto declared = [](const char* name) { return Environment::FindVarDataMaybe(CFSymbol(name)) != nullptr; };
  Environment::AddFlag("Help", 'h', 0);
  Environment::AddFlag("Usage", 'H', 0);
  Environment::AddFlag("ShowPrefs", 'S', 0);
  Environment::AddFlag("ShowDefaults", 0, 0);
  ForEach(programOptions, [&](ProgramOption& o) {
    if (declared(o.name)) return;
    if (o.isFlag)
      Environment::AddFlag(o.name, o.letter, *static_cast<FlagProgramOption&>(o).variable);
    else
      Environment::AddArgument(o.name, o.letter, nullptr);
  });
  ForEach(cachingOptions, [&](ProgramOption& o) {
    if (!declared(o.name)) Environment::AddArgument(o.name, o.letter, nullptr);
  });
}

void OrvaneSupport::GetEnvironmentArgs(ProgramOption* const* programOptions, ProgramOption* const* cachingOptions) {
  ORV_GOAL("ovpol", "OrvaneSupport", "GetEnvironmentArgs");
  Goal0 activity(&orvGoalLocation_, Msg2005);
  ForEach(programOptions, [](ProgramOption& o) { o.GetValue(); });
  ForEach(cachingOptions, [](ProgramOption& o) { o.GetValue(); });
}

void OrvaneSupport::ShowUsageAndExit(const char* programName, ProgramOption* const* programOptions,
                                     ProgramOption* const* cachingOptions, std::ostream& out, int exitCode,
                                     int showDefaults) {
  ORV_GOAL("ovpol", "OrvaneSupport", "ShowUsageAndExit");
  const char* name = showDefaults ? programName : Environment::GetProgramName();
  out << "\nOptions for " << Text(name) << ":\n";
  ForEach(programOptions, [&](ProgramOption& o) { OptionLine(out, o, showDefaults); });
  out << "      --Locale           [" << Text(locale) << "]\n";
  out << "      --TempDir          [" << TempDirText() << "]\n";
  out << "      --Preferences      [" << PreferencesText() << "]\n";
  out << "      --ProgramName      [" << Text(name)
      << "]\n  -h, -H, --Help         This help information, values to be used\n"
         "      --ShowDefaults     This help information, default values\n"
         "  -S, --ShowPrefs        Display run-time values\n";
  out << "\n" << std::flush;
  if (cachingOptions) {
    out << "Caching configuration may be changed with these options:\n";
    ForEach(cachingOptions, [&](ProgramOption& o) { OptionLine(out, o, showDefaults); });
    out << "\n" << std::flush;
  }
  // The program's entry decides to end the process; a host of the engine keeps running. Not
  // an error, so nothing is reported to the message logger.
  throw OrvaneSupport_Exit(exitCode);
}

void OrvaneSupport::OutputEnvironmentValues(ProgramOption* const* programOptions,
                                            ProgramOption* const* cachingOptions, std::ostream& out) {
  ORV_GOAL("ovpol", "OrvaneSupport", "OutputEnvironmentValues");
  out << "\n";
  ForEach(programOptions, [&](ProgramOption& o) {
    out << Text(o.name) << ":";
    PadTo(out, Length(o.name) + 1, 20);
    o.OutputValue(out) << "\n";
  });
  ValueLine(out, "Locale", 0, Text(locale));
  ValueLine(out, "TempDir", 0, TempDirText());
  ValueLine(out, "Preferences", 0, PreferencesText());
  out << "\nCaching configuration:\n";
  ForEach(cachingOptions, [&](ProgramOption& o) {
    out << "  " << Text(o.name) << ":";
    PadTo(out, Length(o.name) + 3, 20);
    o.OutputValue(out) << "\n";
  });
}

}  // namespace orvane
