// The input checks of the box, source, schedule and log-folder dialogs, apart from the windows:
// each answers the first refusal in the dialog's order, as a message and the control that gets
// the focus, so the dialogs and the tests run the same rules.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "document.h"
#include "win32/windows.h"

namespace boxkeeper {

// Folders holding characters that break the data-path quoting, the ";" lists, the line formats
// or the file patterns.
inline constexpr UINT kBadFolderMessage = 3350;

struct Refusal {
  UINT message = 0;
  int control = 0;  // 0: the focus stays where it is
  explicit operator bool() const { return message != 0; }
  bool operator==(const Refusal&) const = default;
};

// ---- names and folders
// Empty 3201, longer than 64 bytes 3202, a refused character 3203; on `control`.
Refusal CheckBoxName(const std::string& trimmed, int control = 1000);
// ; " * ? < > | and control characters anywhere, ":" anywhere but in a leading drive "X:" that
// ends the folder or is followed by a separator.
bool FolderHasBadCharacter(const std::string& folder);
// A folder picked in a picker: the folder message when it holds a refused character.
UINT CheckPickedFolder(const std::string& folder);

// ---- schedules (105 and the new-box group)
struct ScheduleFields {
  int kind = 0;   // radio index: 0 update, 1 rebuild, -1 none
  int type = 1;   // radio index: 0 once, 1 every day, 2 every week, -1 none
  int year = 1970, month = 1, day = 1, onceHour = 0, onceMinute = 0;
  int dayHour = 0, dayMinute = 0;
  int weekday = -1, weekHour = 0, weekMinute = 0;  // weekday: 0 Sunday .. 6 Saturday
};
// Every field from the present local time, as the dialogs open.
ScheduleFields ScheduleFieldsAt(time_t now);
// The stored values of the radios: ExecKind 2/3 (0 none), Type 1/2/3 (0 none).
int ScheduleKindOf(const ScheduleFields& f);
int ScheduleTypeOf(const ScheduleFields& f);
// The moment the fields stand for, taken on the day of `now` for the repeating types; false
// when the local-time conversion fails.
bool ScheduleMoment(const ScheduleFields& f, time_t now, time_t* moment);
// The range and moment checks of the chosen type.
Refusal CheckScheduleFields(const ScheduleFields& f, time_t now);
// The whole OK of the add/change dialog: the duplicate test over `rows` (without row
// `excluded`), then the range checks.
Refusal CheckScheduleDialog(const ScheduleFields& f, time_t now, const std::vector<ScheduleRow>& rows, int excluded);

// ---- new box (102) and detail settings (143)
struct NewBoxFields {
  std::string name;  // trimmed by the check
  std::string folder;
  bool schedule = false;
};
using NameTaken = std::function<bool(const std::string&)>;
// With the schedule ticked, `schedule` and `now` feed the schedule checks (no duplicate test).
Refusal CheckNewBox(NewBoxFields& in, const NameTaken& nameTaken, const ScheduleFields* schedule, time_t now);
// Property change (109): the name counts as taken only when it differs from the stored one.
Refusal CheckPropertyChange(std::string& name, const std::string& storedName, const NameTaken& nameTaken);

// ---- web site source (125)
// Trims both; empty name 3255 on 1035, empty URL 3253 and a refused or unfetchable URL 3254 on 1036.
Refusal CheckWebSite(std::string& name, std::string& url);

// ---- communication-log folder (118)
struct LogFolderFields {
  int mode = 0;  // 0 add, 1 change from the list, 2 change of a log source
  std::string title, storedTitle, folder;
};
// `listTitles` and `selected` are the settings list's rows (modes 0 and 1); `storedTitles` the
// stored registrations (mode 2). Trims title and folder; the folder loses one trailing "\".
Refusal CheckLogFolder(LogFolderFields& in, const std::vector<std::string>& listTitles, int selected,
                       const std::vector<std::string>& storedTitles);

// The first case-insensitive hit for `text` after `start`, wrapping, as a list box searches; -1.
int FindStringExact(const std::vector<std::string>& items, int start, const std::string& text);

}  // namespace boxkeeper
