#include "ovkit/environment.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <ostream>
#include <string>
#include <vector>

#include "ovkit/atoms.h"
#include "ovkit/catalogue.h"
#include "ovkit/errout.h"
#include "ovkit/exception.h"
#include "ovkit/goal.h"
#include "ovkit/mapping.h"
#include "ovkit/scanhelp.h"
#include "ovkit/slotsearch.h"
#include "ovkit/strutil.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace orvane {

constinit CFSymbol Environment::ProgramNameSymbol;

namespace {

constexpr const char kDefaultProgramName[] = "Orvane";

int CompareWords(const void* a, const void* b) {
  uintptr_t x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return ThreeWay(x, y);
}

int CompareLetters(const void* a, const void* b) {
  uint32_t x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return ThreeWay(x, y);
}

struct EnvState {
  // Name symbol -> VarData.
  LinStkMap variables{kPointerSize, static_cast<int32_t>(sizeof(VarData)), &IdentityAccessor, &CompareWords, 1,
                      1, &FindSlotBinary, 16 * (kPointerSize + static_cast<int32_t>(sizeof(VarData))),
                      16 * (kPointerSize + static_cast<int32_t>(sizeof(VarData)))};
  // Option letter -> name symbol.
  LinStkMap shortNames{4, kPointerSize, &IdentityAccessor, &CompareLetters, 1, 1, &FindSlotBinary,
                       16 * (4 + kPointerSize), 16 * (4 + kPointerSize)};
  const char* programName = kDefaultProgramName;
  std::string upperProgramName = "ORVANE";
  std::vector<void (*)()> callbacks;
  bool prefsRead = false;
  bool exeBaseKnown = false;
  char exeBase[260] = {};
  // The registry keys the lookups read, opened once for a burst of lookups (a program's set-up
  // asks for a hundred or more variables) and opened again when they may be out of date.
  struct RegistryKeys {
    bool open = false;
    const char* forProgram = nullptr;
    DWORD openedAt = 0;
    pel::win32::UniqueKey exe, program, maker;  // closed in this order
  } keys;
};

EnvState* gState = nullptr;
bool gFinished = false;  // the exit routine ran: lookups find nothing from then on

void ReleaseState() {
  // The open registry keys are left to the process's end: the registry's tables may be gone.
  delete gState;
  gState = nullptr;
  gFinished = true;
}

EnvState* State() {
  if (!gState && !gFinished) Environment::Initialize();
  return gState;
}


Symbol Copy(const char* text) { return Symbol(text, 0, 0); }

VarData* FindVarData(const CFSymbol& name) {
  ORV_GOAL("ovkit", "", "FindVarData");
  EnvState* s = State();
  if (!s) return nullptr;
  const char* key = name.Text();
  if (char* entry = s->variables.Find(&key)) return reinterpret_cast<VarData*>(s->variables.ValueOf(entry));
  VarData empty{0, Unset, Symbol(), kNoSource};
  char* entry;
  s->variables.Add(&key, &empty, &entry);
  return reinterpret_cast<VarData*>(s->variables.ValueOf(entry));
}

bool LookupShellValue(const CFSymbol& name, VarData* record) {
  ORV_GOAL("ovkit", "", "LookupShellValue");
  EnvState* s = State();
  std::vector<std::string> candidates;
  if (s->programName != kDefaultProgramName) candidates.push_back(StrUtil::UpperCopy(s->programName) + "_" + name.Text());
  candidates.push_back(StrUtil::UpperCopy(kDefaultProgramName) + "_" + name.Text());
  for (const std::string& variable : candidates) {
    std::string value(256, '\0');
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableA(variable.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n >= value.size()) {
      value.resize(n + 1);
      n = GetEnvironmentVariableA(variable.c_str(), value.data(), static_cast<DWORD>(value.size()));
      if (n >= value.size()) continue;
    }
    // An empty value cannot be told from a missing one here; it counts as set.
    if (n == 0 && GetLastError() != ERROR_SUCCESS) continue;
    value.resize(n);
    // Kept as a copy: the process environment may change after the lookup.
    record->value = Copy(value.c_str());
    record->source = kSourceShell;
    return true;
  }
  return false;
}

// One string value of an open key, or false.
bool QueryString(HKEY key, const char* valueName, bool skipEmpty, std::string* out) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ || (skipEmpty && size == 0)) return false;
  std::string buffer(size + 1, '\0');
  DWORD got = size + 1;
  if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  buffer.resize(std::strlen(buffer.c_str()));
  *out = buffer;
  return true;
}

bool ComputeExeBase(EnvState* s) {
  if (s->exeBaseKnown) return true;
  char path[260];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0) return false;
  path[sizeof path - 1] = '\0';
  const char* rest = path;
  if (const char* colon = std::strchr(path, ':'); colon && colon > path) rest = colon + 1;
  if (const char* slash = std::strrchr(rest, '/')) rest = slash + 1;
  if (const char* back = std::strrchr(rest, '\\')) rest = back + 1;
  size_t length = std::strlen(rest);
  if (length > 4 && StrUtil::CompareNoCase(rest + length - 4, ".exe") == 0) length -= 4;
  std::memcpy(s->exeBase, rest, length);
  s->exeBase[length] = '\0';
  s->exeBaseKnown = true;
  return true;
}

// How long opened keys serve further lookups: a set-up's lookups fall within it, and a
// key made or removed later is seen as before, at the next lookup after it.
constexpr DWORD kKeysKeptMs = 1000;

void CloseKeys(EnvState::RegistryKeys& k) { k = EnvState::RegistryKeys{}; }

// The maker, program and executable keys (null where missing), opened again when stale.
const EnvState::RegistryKeys& OpenKeys(EnvState* s) {
  EnvState::RegistryKeys& k = s->keys;
  const DWORD now = GetTickCount();
  if (k.open && k.forProgram == s->programName && now - k.openedAt < kKeysKeptMs) return k;
  CloseKeys(k);
  pel::win32::UniqueKey software;
  // A failed open may leave anything in its slot: that is dropped unclosed.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, software.put()) == ERROR_SUCCESS) {
    if (RegOpenKeyExA(software.get(), "ORVANETEK", 0, KEY_READ, k.maker.put()) != ERROR_SUCCESS) k.maker.release();
    if (k.maker && RegOpenKeyExA(k.maker.get(), s->programName, 0, KEY_READ, k.program.put()) != ERROR_SUCCESS)
      k.program.release();
    if (k.program && RegOpenKeyExA(k.program.get(), s->exeBase, 0, KEY_READ, k.exe.put()) != ERROR_SUCCESS)
      k.exe.release();
  } else {
    software.release();
  }
  k.open = true;
  k.forProgram = s->programName;
  k.openedAt = now;
  return k;
}

bool LookupRegistryValue(const char* name, VarData* record) {
  ORV_GOAL("ovkit", "", "LookupRegistryValue");
  EnvState* s = State();
  if (!ComputeExeBase(s)) return false;
  const EnvState::RegistryKeys& k = OpenKeys(s);
  std::string value;
  bool taken = false;
  if (k.exe) taken = QueryString(k.exe.get(), name, false, &value);
  if (!taken && k.program) taken = QueryString(k.program.get(), name, false, &value);
  if (!taken && k.maker) taken = QueryString(k.maker.get(), name, true, &value);
  if (!taken) return false;
  record->value = Copy(value.c_str());
  record->source = kSourceRegistry;
  return true;
}

// Environment variables of a flag or valued kind; the name of the declaring operation for
// the argument check.
void Declare(const char* name, char letter, const char* defaultText, int isFlag, const char* function) {
  if (!name) InvalidArgumentError("longName != NULL", function);
  Environment::Initialize();
  EnvState* s = State();
  if (!s) return;
  CFSymbol symbol(name);
  if (letter) {
    uint32_t key = static_cast<unsigned char>(letter);
    const char* text = symbol.Text();
    s->shortNames.Add(&key, &text);
  }
  VarData record{isFlag ? 1 : 0, defaultText ? Default : Unset, defaultText ? Copy(defaultText) : Symbol(),
                 defaultText ? kSourceDeclaration : kNoSource};
  const char* key = symbol.Text();
  s->variables.Add(&key, &record);
}

void Report(bool* reported, std::ostream& out) {
  *reported = true;
  out.flush();
}

// atol in the "C" locale: blanks, a sign, decimal digits; no range check (wraps).
int32_t ToLong(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p == ' ' || (*p >= 9 && *p <= 13)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + (*p - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

double ToDouble(const char* text) {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (!c) return std::atof(text);
  return strtod_l(text, nullptr, c);
}

}  // namespace

int Environment::Initialize() {
  if (gState || gFinished) return 1;
  CFSymbol::Initialize();
  gState = new EnvState;
  ProgramNameSymbol = CFSymbol("ProgramName");
  AddArgument("Home", "C:/Program Files/Orvane");
  AddArgument("Preferences", nullptr);
  AddFlag("Debug", 0, 0);
  AddFlag("Usage", 0, 0);
  std::atexit(&ReleaseState);
  return 1;
}

namespace {
const int kEnvironmentReady = Environment::Initialize();
}  // namespace

void Environment::SetProgramName(const char* name) {
  EnvState* s = State();
  if (!s || !name) return;
  // Interned, so that the name outlives the caller's text.
  s->programName = AtomSet::Instance()->Intern(name);
  s->upperProgramName = StrUtil::UpperCopy(name);
}

const char* Environment::GetProgramName() {
  EnvState* s = State();
  return s ? s->programName : kDefaultProgramName;
}

void Environment::AddArgument(const char* name, const char* defaultText) {
  Declare(name, 0, defaultText, 0, "Environment::AddArgument");
}

void Environment::AddArgument(const char* name, char letter, const char* defaultText) {
  Declare(name, letter, defaultText, 0, "Environment::AddArgument");
}

void Environment::AddFlag(const char* name, char letter, int defaultValue) {
  Declare(name, letter, defaultValue ? "TRUE" : nullptr, 1, "Environment::AddFlag");
}

void Environment::AddVariable(const char* name, char letter, const char* defaultText, int isFlag) {
  Declare(name, letter, defaultText, isFlag, isFlag ? "Environment::AddFlag" : "Environment::AddArgument");
}

bool Environment::FindShortName(char letter, CFSymbol* name) {
  EnvState* s = State();
  if (!s) return false;
  uint32_t key = static_cast<unsigned char>(letter);
  char* entry = s->shortNames.Find(&key);
  if (!entry) return false;
  const char* text;
  std::memcpy(&text, s->shortNames.ValueOf(entry), sizeof text);
  *name = CFSymbol(text);
  return true;
}

VarData* Environment::FindVarDataMaybe(const CFSymbol& name) {
  ORV_GOAL("ovkit", "", "FindVarDataMaybe");
  EnvState* s = State();
  if (!s) return nullptr;
  const char* key = name.Text();
  char* entry = s->variables.Find(&key);
  return entry ? reinterpret_cast<VarData*>(s->variables.ValueOf(entry)) : nullptr;
}

void Environment::SetValue(const char* name, const char* value) {
  ORV_GOAL("ovkit", "Environment", "SetValue");
  if (!value) InvalidArgumentError("value != NULL", "Environment::SetValue");
  VarData* record = FindVarData(CFSymbol(name));
  if (!record) return;
  record->value = Copy(value);
  record->source = kSourceSetValue;
  if (record->state == Unset) record->state = Default;
}

int Environment::GetRawValue(const CFSymbol& name, Symbol* value) {
  ORV_GOAL("ovkit", "Environment", "GetRawValue");
  const AnyMessageArg nameArg = AnyMessageArg::Text(name.Text());
  Goal1 activity(&orvGoalLocation_, Msg1087, &nameArg);
  VarData* record = FindVarDataMaybe(name);
  if (!record) return 1;
  if (record->state == Unset || record->state == Default) {
    if (!LookupShellValue(name, record) && !LookupRegistryValue(name.Text(), record)) {
      ReadPrefFiles();
      // Reading may have declared variables and moved the records.
      record = FindVarDataMaybe(name);
      if (!record) return 1;
      if (record->state == Unset) {
        if (!record->isFlag) return 1;
        record->value = Symbol("FALSE");
        record->source = kSourceFlagDefault;
      }
    }
  } else if (record->state == FromPreferences) {
    if (!LookupShellValue(name, record)) LookupRegistryValue(name.Text(), record);
  }
  record->state = Final;
  if (value) *value = record->value;
  return 0;
}

int Environment::LookupValue(const char* name, const char** value) {
  Symbol v;
  if (GetRawValue(CFSymbol(name), &v)) return 1;
  *value = v.Text();
  return 0;
}

int Environment::LookupValue(const char* name, int32_t* value) {
  const char* text;
  if (LookupValue(name, &text)) return 1;
  *value = ToLong(text);
  return 0;
}

int Environment::LookupValue(const char* name, double* value) {
  const char* text;
  if (LookupValue(name, &text)) return 1;
  *value = ToDouble(text);
  return 0;
}

int Environment::LookupValue(const char* name, const EnvWord* words, int32_t* value) {
  const char* text;
  if (LookupValue(name, &text) || !words) return 1;
  for (const EnvWord* w = words; w->word; ++w) {
    if (StrUtil::CompareNoCase(w->word, text) == 0) {
      *value = w->value;
      return 0;
    }
  }
  return 1;
}

int Environment::LookupFlag(const char* name) {
  Symbol v;
  if (GetRawValue(CFSymbol(name), &v)) return 0;
  int32_t truth = 1;
  ParseBoolean(v.Text(), &truth);
  return truth;
}

int Environment::ParseBoolean(const char* text, int32_t* value) {
  if (!text) return 1;
  std::string word = StrUtil::UpperCopy(text);
  if (word == "TRUE" || word == "YES" || word == "ON") {
    *value = 1;
    return 0;
  }
  if (word == "FALSE" || word == "NO" || word == "OFF") {
    *value = 0;
    return 0;
  }
  return 1;
}

const char* Environment::ValueSource(const char* name) {
  VarData* record = name ? FindVarDataMaybe(CFSymbol(name)) : nullptr;
  switch (record ? record->source : kNoSource) {
    case kSourceDeclaration:
    case kSourceFlagDefault:
      return "default";
    case kSourceSetValue:
      return "program";
    case kSourceCommandLine:
      return "command line";
    case kSourceShell:
      return "shell";
    case kSourceRegistry:
      return "registry";
    case kSourcePreferences:
      return "preference file";
    default:
      return "none";
  }
}

void Environment::AddCallback(void (*routine)()) {
  if (!routine) InvalidArgumentError("routine != NULL", "Environment::AddCallback");
  EnvState* s = State();
  if (!s) return;
  for (auto r : s->callbacks)
    if (r == routine) return;
  s->callbacks.push_back(routine);
}

void Environment::RunCallbacks() {
  ORV_GOAL("ovkit", "Environment", "RunCallbacks");
  EnvState* s = State();
  if (!s) return;
  // By index: a routine may register another, which then runs too.
  for (size_t i = 0; i < s->callbacks.size(); ++i) s->callbacks[i]();
}

void Environment::ParseCommandLine(int* argc, char*** argv, int report, int runCallbacks) {
  ORV_GOAL("ovkit", "Environment", "ParseCommandLine");
  Goal0 activity(&orvGoalLocation_, Msg1086);
  if (!argc || !argv || *argc < 1 || !*argv) return;
  char** args = *argv;
  for (int i = 0; i < *argc; ++i)
    if (!args[i]) return;
  if (args[*argc]) return;

  std::ostream& out = report ? ErrorStream() : NullOutputStream();
  bool reported = false;
  std::vector<char*> survivors{args[0]};
  const int count = *argc;
  for (int i = 1; i < count; ++i) {
    char* arg = args[i];
    if (arg[0] != '-' || arg[1] == '\0' || (arg[1] == '-' && arg[2] == '\0')) {
      survivors.push_back(arg);
      continue;
    }
    // The name and value are copied out; the caller's argument is never written.
    std::string name;
    std::string value;
    bool hasValue = false;
    bool reference = false;
    CFSymbol symbol;
    if (arg[1] == '-') {
      const char* body = arg + 2;
      size_t cut = std::strcspn(body, ":=");
      if (body[cut] != '\0' && cut == 0) {
        out << "Bad argument '" << arg << "'.\n";
        Report(&reported, out);
        survivors.push_back(arg);
        continue;
      }
      name.assign(body, cut);
      if (body[cut] != '\0') {
        hasValue = true;
        reference = body[cut] == ':';
        value = body + cut + 1;
      }
      symbol = CFSymbol(name.c_str());
      if (symbol != ProgramNameSymbol && !FindVarDataMaybe(symbol)) {
        out << "Unknown argument --" << name << "\n";
        Report(&reported, out);
        survivors.push_back(arg);
        continue;
      }
    } else {
      char letter = arg[1];
      if (!FindShortName(letter, &symbol)) {
        out << "Bad argument -" << letter << ".\n";
        Report(&reported, out);
        survivors.push_back(arg);
        continue;
      }
      name = symbol.Text();
      if (arg[2] != '\0') {
        hasValue = true;
        value = arg + 2;
      }
    }

    VarData* record = symbol == ProgramNameSymbol ? nullptr : FindVarDataMaybe(symbol);
    if (!record && symbol != ProgramNameSymbol) {
      survivors.push_back(arg);
      continue;
    }
    bool isFlag = record && record->isFlag;
    if (!hasValue) {
      if (isFlag) {
        record->value = Symbol("TRUE");
        record->state = Final;
        record->source = kSourceCommandLine;
        continue;
      }
      if (i + 1 >= count) {
        out << "Argument '" << arg << "' requires a value, so it was ignored.\n";
        Report(&reported, out);
        survivors.push_back(arg);
        continue;
      }
      value = args[++i];
      if (value[0] == '-')
        out << "Warning: Argument '" << arg << "' given value '" << value << "' that looks like an argument.\n";
    }
    if (symbol == ProgramNameSymbol) {
      SetProgramName(value.c_str());
      continue;
    }
    if (reference) {
      if (value.empty() || value[0] != '=') {
        out << "Bad character after ':' " << "in definition of '" << name << "'.\n";
        Report(&reported, out);
        survivors.push_back(arg);
        continue;
      }
      std::string other = value.substr(1);
      const char* otherValue;
      if (LookupValue(other.c_str(), &otherValue)) {
        out << "Definition of '" << name << "' refers to unbound variable '" << other << "'.\n";
        Report(&reported, out);
        survivors.push_back(arg);
        continue;
      }
      value = otherValue;
      record = FindVarDataMaybe(symbol);  // the lookup may have moved the records
      if (!record) continue;
    }
    if (isFlag) {
      int32_t truth;
      if (ParseBoolean(value.c_str(), &truth)) {
        out << "Flag '" << symbol.Text() << "' was not given bad value '" << value << "'.\n";
        Report(&reported, out);
        survivors.push_back(arg);
        continue;
      }
    }
    record->value = Copy(value.c_str());
    record->state = Final;
    record->source = kSourceCommandLine;
  }
  if (reported && report) {
    // Fixed at once, so that no later source can hide the error behind a value of its own.
    SetValue("Usage", "TRUE");
    if (VarData* usage = FindVarDataMaybe(CFSymbol("Usage"))) usage->state = Final;
  }
  if (runCallbacks) RunCallbacks();
  for (size_t k = 0; k < survivors.size(); ++k) args[k] = survivors[k];
  args[survivors.size()] = nullptr;
  *argc = static_cast<int>(survivors.size());
}

}  // namespace orvane
