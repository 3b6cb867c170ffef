// The manager's message routine: every user message is a string of the program's table shown
// with the style of the 12-byte raw-data resource of the same id, under the program title.
#pragma once

#include <string>

#include "win32/windows.h"

namespace boxkeeper {

inline constexpr char kProgramTitle[] = "dizuriziraz";

// Where a message goes: the screen in the program, a recorder in the tests.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // The button pressed (IDOK, IDCANCEL, IDYES, IDNO).
  virtual int Show(UINT id, const std::string& text, const char* caption, UINT style) = 0;
};

// The sink in use (a message box owned by the main window unless replaced); returns the old one.
MessageSink* SetMessageSink(MessageSink* sink);
void SetMessageOwner(HWND owner);

// The style of message `id`, or false when its style resource is missing.
bool MessageStyle(UINT id, UINT* style);
// The string-table text of `id` ("" when missing).
std::string MessageText(UINT id);

// 0 (nothing shown) when the style resource is missing.
int ShowResourceMessage(UINT id);
// "%1" becomes `first`; "%2" becomes `second` when it is not empty.
int ShowResourceMessageFormat(UINT id, const std::string& first, const std::string& second = "");

// The weekday label of a schedule list, from the program's table; "" outside 0..6.
std::string WeekdayName(int storedDay);

}  // namespace boxkeeper
