// Answers the next "#32770" dialog from inside its modal loop, as a user would: `fill` (when
// set) types the file name, then the button; `then` (when not 0) answers the dialog that follows.
// AnsweredText() is the message the dialog showed.
#pragma once

#include <string>

#include "user/dialogs.h"
#include "user/messages.h"
#include "user/user.h"

namespace mwtest {

struct Answer {
  int button = IDCANCEL;
  std::string fill, text;
  int then = 0;
};

inline Answer& NextAnswer() {
  static Answer answer;
  return answer;
}

inline const std::string& AnsweredText() { return NextAnswer().text; }

inline void AnswerNextDialog(int button, const std::string& fill = "", int then = 0) {
  NextAnswer() = Answer{button, fill, "", then};
  SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = FindWindowA("#32770", nullptr);
    if (!box) return;
    KillTimer(nullptr, id);
    Answer& a = NextAnswer();
    char text[512] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    a.text = text;
    if (!a.fill.empty()) SetDlgItemTextA(box, 1152, a.fill.c_str());
    SendMessageA(box, WM_COMMAND, static_cast<WPARAM>(a.button), 0);
    if (a.then) AnswerNextDialog(a.then);
  });
}

}  // namespace mwtest
