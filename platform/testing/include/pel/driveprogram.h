// A program of the suite run as it is shipped, on the display, with the display driver inside
// it (pel_drivein.so, loaded before the program): every window it shows is put through the
// driver's checks (pel/screendriver.h) with real X key and pointer events, the steps open what
// lies behind the program's commands, and at the end its windows are closed as a person closes
// them. For display tests (pel_display_test), where the driver's rows are the result.
#pragma once

#include <string>
#include <vector>

namespace pel::testing {

struct DriveStep {
  // UTF-8: a part of the title of the window the command goes to (one that has it), or of the tab
  // of a sheet's page that holds the control (the page is shown by a click on its tab first)
  std::string title;
  int id = 0;         // the command (a button's id, or a menu item's)
};

struct DrivenProgram {
  int code = -1;         // the program's exit status; -1 when it did not end within the time
  std::string out, err;  // what it wrote
  std::string table;     // the driver's rows, one a line: window, check, tried, faults ("-": none)
  // Rows whose check found a fault: "window<tab>check: faults".
  std::vector<std::string> faults;
  // How many controls (menus, pages) each check was put to, over every window.
  int Tried(const std::string& check) const;
  // The windows driven (their titles, UTF-8), in the order they were met.
  std::vector<std::string> windows;
};

// Runs `argv` in `workDir` (its output in files there) with the driver inside; `environment`
// entries ("NAME=value") are added to the test's own.
DrivenProgram DriveProgram(const std::vector<std::string>& argv, const std::vector<DriveStep>& steps,
                           const std::string& workDir, const std::vector<std::string>& environment = {},
                           int timeoutMs = 240000);

}  // namespace pel::testing
