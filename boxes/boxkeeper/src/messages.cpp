#include "messages.h"

#include <cstring>

#include "user/dialogs.h"
#include "boxmodel/settings.h"
#include "user/resources.h"

const PelResourceTable* boxkeeper_resources();

namespace boxkeeper {
namespace {

class ScreenSink : public MessageSink {
 public:
  int Show(UINT, const std::string& text, const char* caption, UINT style) override {
    return MessageBoxA(owner, text.c_str(), caption, style);
  }
  HWND owner = nullptr;
};

ScreenSink& Screen() {
  static ScreenSink sink;
  return sink;
}

MessageSink*& Current() {
  static MessageSink* sink = &Screen();
  return sink;
}

void ReplaceAll(std::string* text, const std::string& what, const std::string& with) {
  for (size_t at = text->find(what); at != std::string::npos; at = text->find(what, at + with.size()))
    text->replace(at, what.size(), with);
}

int Shown(UINT id, const std::string& text) {
  UINT style = 0;
  if (!MessageStyle(id, &style)) return 0;
  return Current()->Show(id, text, kProgramTitle, style);
}

}  // namespace

MessageSink* SetMessageSink(MessageSink* sink) {
  MessageSink* old = Current();
  Current() = sink ? sink : &Screen();
  return old;
}

void SetMessageOwner(HWND owner) { Screen().owner = owner; }

bool MessageStyle(UINT id, UINT* style) {
  static const PelResourceTable* table = boxkeeper_resources();  // keeps the table linked in
  (void)table;
  HRSRC res = FindResourceA(nullptr, MAKEINTRESOURCEA(id), RT_RCDATA);
  if (!res || SizeofResource(nullptr, res) < 12) return false;
  HGLOBAL data = LoadResource(nullptr, res);
  const BYTE* bytes = data ? static_cast<const BYTE*>(LockResource(data)) : nullptr;
  if (!bytes) return false;
  UINT words[3];
  for (int w = 0; w < 3; ++w)
    words[w] = bytes[w * 4] | bytes[w * 4 + 1] << 8 | bytes[w * 4 + 2] << 16 | static_cast<UINT>(bytes[w * 4 + 3]) << 24;
  *style = words[0] | words[1] | words[2];
  return true;
}

std::string MessageText(UINT id) {
  LPCSTR text = nullptr;
  int n = LoadStringA(nullptr, id, reinterpret_cast<LPSTR>(&text), 0);
  return n > 0 && text ? std::string(text, n) : std::string();
}

int ShowResourceMessage(UINT id) { return Shown(id, MessageText(id)); }

int ShowResourceMessageFormat(UINT id, const std::string& first, const std::string& second) {
  std::string text = MessageText(id);
  ReplaceAll(&text, "%1", first);
  if (!second.empty()) ReplaceAll(&text, "%2", second);
  return Shown(id, text);
}

// The weekday labels of the schedule lists are strings of the program's table.
std::string WeekdayName(int storedDay) {
  if (storedDay < 0 || storedDay > 6) return "";
  return MessageText(3229 + storedDay);
}

}  // namespace boxkeeper
