// Program options: typed options defined as program variables, the usage text and the
// listing of the values in force.
#pragma once

#include <cstdint>
#include <ostream>

#include "ovkit/api.h"
#include "ovkit/environment.h"
#include "ovkit/exception.h"

namespace orvane {

// Raised where the program would end after a usage text: the program's entry returns
// ExitCode() from main, while a library that hosts the engine keeps running.
class OrvaneSupport_Exit : public Exception {
 public:
  explicit OrvaneSupport_Exit(int exitCode)
      : Exception("usage text written", "OrvaneSupport_Exit", 0), exitCode_(exitCode) {}
  OrvaneSupport_Exit(const OrvaneSupport_Exit&) = default;
  int ExitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

// Options are static objects that live as long as the program: no virtual destructor.
class ProgramOption {
 public:
  ProgramOption(char letter, const char* name, int32_t isFlag) : letter(letter), name(name), isFlag(isFlag) {}
  virtual std::ostream& OutputDefaultValue(std::ostream& out) = 0;
  virtual std::ostream& OutputDescription(std::ostream& out) { return out; }
  virtual void GetValue() = 0;
  virtual std::ostream& OutputValue(std::ostream& out) = 0;

  char letter;
  const char* name;
  int32_t isFlag;

 protected:
  ~ProgramOption() = default;
};

class ORV_API StringProgramOption : public ProgramOption {
 public:
  StringProgramOption(char letter, const char* name, const char* defaultValue, const char** variable)
      : ProgramOption(letter, name, 0), defaultValue(defaultValue), variable(variable) {}
  std::ostream& OutputDefaultValue(std::ostream& out) override;
  void GetValue() override;
  std::ostream& OutputValue(std::ostream& out) override;
  const char* defaultValue;
  const char** variable;
};

class ORV_API LongProgramOption : public ProgramOption {
 public:
  LongProgramOption(char letter, const char* name, int32_t defaultValue, int32_t* variable)
      : ProgramOption(letter, name, 0), defaultValue(defaultValue), variable(variable) {}
  std::ostream& OutputDefaultValue(std::ostream& out) override;
  void GetValue() override;
  std::ostream& OutputValue(std::ostream& out) override;
  int32_t defaultValue;
  int32_t* variable;
};

class ORV_API DoubleProgramOption : public ProgramOption {
 public:
  DoubleProgramOption(char letter, const char* name, double defaultValue, double* variable)
      : ProgramOption(letter, name, 0), defaultValue(defaultValue), variable(variable) {}
  std::ostream& OutputDefaultValue(std::ostream& out) override;
  void GetValue() override;
  std::ostream& OutputValue(std::ostream& out) override;
  double defaultValue;
  double* variable;
};

class ORV_API FlagProgramOption : public ProgramOption {
 public:
  FlagProgramOption(char letter, const char* name, const char* description, const char* trueText,
                    const char* falseText, int32_t defaultValue, int32_t* variable)
      : ProgramOption(letter, name, 1), description(description), trueText(trueText),
        falseText(falseText), defaultValue(defaultValue), variable(variable) {}
  std::ostream& OutputDefaultValue(std::ostream& out) override;
  std::ostream& OutputDescription(std::ostream& out) override;
  void GetValue() override;
  std::ostream& OutputValue(std::ostream& out) override;
  const char* description;
  const char* trueText;
  const char* falseText;
  int32_t defaultValue;
  int32_t* variable;
};

class ORV_API EnumProgramOption : public ProgramOption {
 public:
  EnumProgramOption(char letter, const char* name, int32_t defaultValue, int32_t* variable, const EnvWord* words)
      : ProgramOption(letter, name, 0), defaultValue(defaultValue), variable(variable), words(words) {}
  std::ostream& OutputDefaultValue(std::ostream& out) override;
  std::ostream& OutputDescription(std::ostream& out) override;
  void GetValue() override;
  std::ostream& OutputValue(std::ostream& out) override;
  const char* FindString(int32_t value) const;
  int32_t defaultValue;
  int32_t* variable;
  const EnvWord* words;
};

// Option lists are null-terminated arrays of pointers; a null list is empty.
struct ORV_API OrvaneSupport {
  // The engine's locale name, a fixed text of each edition: "ja_JP" unless the English
  // edition sets "en_us" before its policy is built.
  static const char* locale;

  // 1 when the run-time values were written ("ShowPrefs"); a usage request ends in
  // ShowUsageAndExit.
  static int SetupProgram(int* argc, char*** argv, const char* programName,
                          ProgramOption* const* programOptions, ProgramOption* const* cachingOptions,
                          std::ostream& out, int exitCode);
  static void AddEnvironmentArgs(ProgramOption* const* programOptions, ProgramOption* const* cachingOptions);
  static void GetEnvironmentArgs(ProgramOption* const* programOptions, ProgramOption* const* cachingOptions);
  // Writes the usage text and raises OrvaneSupport_Exit with the exit code.
  [[noreturn]] static void ShowUsageAndExit(const char* programName, ProgramOption* const* programOptions,
                                            ProgramOption* const* cachingOptions, std::ostream& out,
                                            int exitCode, int showDefaults);
  static void OutputEnvironmentValues(ProgramOption* const* programOptions,
                                      ProgramOption* const* cachingOptions, std::ostream& out);
};

}  // namespace orvane
