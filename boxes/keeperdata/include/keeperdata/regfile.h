// The box registration-info file (extension hfr): a sectioned CP932 text file that carries a
// box's name and language, its sources, the communication-log definitions its log sources
// use, and its schedules, but never user names or passwords. The writer and the reader work on
// plain records (below), so the manager maps its own box model onto them; the report of every
// operation goes to HFPORT.LOG.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win32/windows.h"

namespace keeperdata {

enum class SourceType { kWww, kMail, kFile, kLog };

struct PortSource {
  SourceType type = SourceType::kWww;
  std::string url;   // plain (decoded) bytes; "x-Log:///n" for a log source
  std::string name;  // WWW: the site name; Log on import: the definition's name
  int webType = 1;   // WWW only, 1..4
  bool subFolder = false;
  // WWW of kind 1 or 2; unset when the file does not carry them (the box's defaults apply).
  std::optional<int> level;
  std::optional<bool> searchAll, image, background, frame, meta;
  std::string option;           // Mail only: the option data (binary)
  bool hasCredentials = false;  // export only: a user name or password is stored (never written)
};

enum class ScheduleKind { kOnce, kEveryday, kEveryweek };

struct PortSchedule {
  ScheduleKind kind = ScheduleKind::kEveryday;
  int command = 2;         // 2 update, 3 rebuild (the registry's execution kinds)
  time_t when = 0;         // kOnce: the moment (local time, seconds 0)
  int hour = 0, minute = 0;
  int dayOfWeek = 0;       // kEveryweek: 0 Sunday .. 6 Saturday
  bool oneOff = false;     // made by update-now or rebuild-now: never exported
};

// One communication-log definition as registered on the machine.
struct LogDefinition {
  int number = -1;
  std::string name, folder, extension, cutter;
  int subFolder = 0;
};

struct PortBox {
  std::string name;
  int language = 1;  // 2 English, anything else Japanese
  std::vector<PortSource> sources;
  std::vector<PortSchedule> schedules;
};

// The report of one export, import or create: counted messages, the accumulated text and the
// log file HFPORT.LOG, created afresh by the first line.
class RegistrationLog {
 public:
  // folder: where HFPORT.LOG goes (system path form); empty: the machine's setting
  // (HKLM "SOFTWARE\Pellucrane\Common\SETUP\Folder", value "Pllib32userLWHf").
  explicit RegistrationLog(std::string folder = {});

  void BeginExport(const std::string& box, const std::string& file);
  void BeginImport(const std::string& file, const std::string& box);
  void BeginCreate(const std::string& file, const std::string& box);
  void Message(const std::string& file, int line, int number);
  void Renamed(const std::string& file, int line, const std::string& from, const std::string& to);

  int count() const { return count_; }
  const std::string& text() const { return text_; }
  bool fileOpen() const { return !path_.empty(); }
  static const char* MessageText(int number);  // 0..27, null otherwise

 private:
  void Begin(const std::string& line);
  void Add(const std::string& line);
  bool Append(const std::string& line);

  std::string folder_;
  std::string path_;  // HFPORT.LOG once created
  int count_ = 0;
  std::string text_;
};

// Outcome of an operation: ok, or the string-table id of the message to show.
struct PortResult {
  bool ok = false;
  int messageId = 0;
  bool newLogDefinition = false;  // import: a definition was registered
};

// Writes the file under a temporary name and moves it into place; an existing file becomes
// the ".bak" beside it. Only the log definitions that the box's log sources use are written.
PortResult ExportBox(const PortBox& box, const std::vector<LogDefinition>& registered, const std::string& path,
                     RegistrationLog* log);

// What an import changes: the open box and the machine's log definitions.
class ImportTarget {
 public:
  virtual ~ImportTarget() = default;
  virtual int SourceCount() const = 0;
  // Removes a source of that URL; true when there was one.
  virtual bool RemoveSource(const std::string& url) = 0;
  // Mail and File sources come without a name: the box derives it from the URL.
  virtual bool AddSource(const PortSource& source) = 0;
  virtual std::vector<PortSchedule> Schedules() const = 0;
  // Adds the schedule and announces it to the scheduler.
  virtual bool AddSchedule(const PortSchedule& schedule) = 0;
  virtual std::vector<LogDefinition> LogDefinitions() const = 0;
  // Registers under the lowest unused number; returns it, or -1.
  virtual int AddLogDefinition(const LogDefinition& definition) = 0;
};

struct ImportOptions {
  std::vector<std::string> cutterSections;  // section names of the page-cutter definition file
  time_t now = 0;                           // 0: the clock
};

PortResult ImportBox(const std::string& path, ImportTarget* target, const ImportOptions& options,
                     RegistrationLog* log);

struct NameAndLanguage {
  PortResult result;
  std::string name;
  int line = 0;
  int language = 1;  // 1 Japanese, 2 English
};
// [System] Name (with its line) and Language; message 3333 without a non-empty Name.
NameAndLanguage ReadNameAndLanguage(const std::string& path);

// A box name from the file's: forbidden characters become '_', at most 64 bytes; a name that
// is taken gets one character of "0-9A-Z" in its last place (63 bytes kept).
std::string MakeUsableBoxName(const std::string& fromFile, const std::function<bool(const std::string&)>& taken);

// The default file name of the three dialogs: ".hfr" added unless the last component ends in
// ".hfr" (any case) or a dot.
std::string WithDefaultExtension(const std::string& path);

// Encoded forms of the file's values.
std::string EncodeUrl(const std::string& bytes);
std::string DecodeUrl(const std::string& text);
std::string EncodeBase64(const std::string& bytes);
std::string DecodeBase64(const std::string& text);

// The page-cutter sections whose names begin with "LOG", from the definition file named by
// HKLM "SOFTWARE\pellucrane\Common\pagecutter" value "DefinitionFile" (or the given file).
std::vector<std::string> ReadLogCutterSections(const std::string& definitionFile = {});

}  // namespace keeperdata
