// scriptkit's engine for page scripts. The control registers its page objects, hands over script
// text, and answers every property read, property write and method call of a script through one
// callback with an object kind and a property or method id.
//
// How a script's access becomes a call: every page object is a proxy that carries its kind, its
// window id, its frame id and (for indexed objects) an index. Reading a property named in the
// kind's table calls back with its reading id and an empty input list; the value is the output
// list's entry under the property's argument name (a text or an integer; nothing there reads as
// undefined). Writing calls back with the writing id and the value under that name. A method
// name gives a function; calling it calls back with the method id, the arguments under the
// method's input names in order, and returns its output (see kModel in pagescript.cpp). Names
// not in the table are the script's own and stay in the engine. Sub-objects (window.document,
// window.location, window.frames, window.history, navigator, frames[i], top, parent, opener,
// document.forms, links, anchors, images, a form's elements, a select's options) are proxies
// made by the engine without a call. An indexed object adds its indices to every input list:
// "iFormNo", "iElementNo", "iOptionNo", "iLinkNo", "iImageNo". Forms, controls and images are
// also found by the names they were registered with; a control's kind follows its type name
// (button 307, submit and image 317, reset 327, text 346, password 358, textarea 370, checkbox
// 382, radio 398, select-one and select-multiple 414, any other 300). options[j] = new Option()
// calls 441, options[j] = null 442. A location or link as text is its address (window id 95,
// link id 217). A window's properties and methods are also the globals of the scripts run in
// it; each frame has its own globals.
//
// Numbering beyond the values the control fixes: every kind and id the control answers is the
// control's; the engine adds no object kinds of its own. Event codes: 1 load, 2 unload, 3 click,
// 4 change, 5 focus, 6 blur, 7 select, 8 submit, 9 reset, 10 mouseover, 11 mouseout, 12 abort,
// 13 error. An error in a script, or a script stopped by its time or memory limit, calls back
// with kind 1, id 2 (the error report) and "strURL" empty, "strLineNo", "strMessage", "strLine",
// "strPt". Page scripts have no file, network or process access.
#pragma once

#include <string>
#include <vector>

#include "win32/types.h"

#define SCRIPTKIT_CLASS PEL_EXPORT

// Named integers and texts.
class SCRIPTKIT_CLASS CArgList {
 public:
  void Add(const char* name, LONG value);
  void Add(const char* name, const char* text);
  // false (and the default 0 or empty text) when the name is missing; a text read as an
  // integer is its decimal value, an integer read as text its decimal form.
  bool FindName(const char* name, LONG* value) const;
  bool FindName(const char* name, std::string* text) const;
  int Count() const { return static_cast<int>(m_entries.size()); }
  void Clear() { m_entries.clear(); }

  struct Entry {
    std::string name;
    bool isText;
    LONG value;
    std::string text;
  };
  const std::vector<Entry>& Entries() const { return m_entries; }

 private:
  const Entry* Find(const char* name) const;
  std::vector<Entry> m_entries;
};

enum _PL_EVENT_LIST : LONG {
  PL_EVENT_LOAD = 1,
  PL_EVENT_UNLOAD,
  PL_EVENT_CLICK,
  PL_EVENT_CHANGE,
  PL_EVENT_FOCUS,
  PL_EVENT_BLUR,
  PL_EVENT_SELECT,
  PL_EVENT_SUBMIT,
  PL_EVENT_RESET,
  PL_EVENT_MOUSEOVER,
  PL_EVENT_MOUSEOUT,
  PL_EVENT_ABORT,
  PL_EVENT_ERROR,
};

// (context, window id, frame id, object kind, property or method id, input, output)
typedef LONG (*PageScriptCallback)(void* context, LONG windowId, LONG frameId, LONG kind, LONG id, CArgList* input,
                                   CArgList* output);

class SCRIPTKIT_CLASS CJavaScript {
 public:
  CJavaScript(void* context, PageScriptCallback callback);
  virtual ~CJavaScript();
  CJavaScript(const CJavaScript&) = delete;
  CJavaScript& operator=(const CJavaScript&) = delete;

  // The limits of every run, set before Open: time in milliseconds, heap bytes.
  void SetLimits(long timeMs, size_t memoryBytes);
  virtual BOOL Open();
  virtual void Close();
  virtual void Clean(LONG windowId, LONG frameId);

  virtual void EntryWindow(LONG windowId, LONG frameId);
  virtual void EntryOpener(LONG windowId, LONG openerId);
  virtual void EntryFrame(LONG windowId, LONG frameId, LONG index, const char* name, LONG parentId);
  virtual void EntryForm(LONG windowId, LONG frameId, LONG formIndex, const char* name);
  virtual void EntryElement(LONG windowId, LONG frameId, LONG formIndex, LONG elementIndex, const char* text1,
                            const char* text2, LONG value);
  virtual void EntryOption(LONG windowId, LONG frameId, LONG formIndex, LONG elementIndex, LONG optionIndex,
                           const char* text);
  virtual void EntryLinkArea(LONG windowId, LONG frameId, LONG index, const char* name);
  virtual void EntryImage(LONG windowId, LONG frameId, LONG index, const char* name, LONG value);
  virtual void EntryEmbed(LONG windowId, LONG frameId, LONG index, const char* name);
  virtual void EntryPlugin(LONG windowId, LONG frameId, LONG index, const char* a, const char* b, const char* c,
                           const char* d);
  virtual void EntryMimeType(LONG windowId, LONG frameId, LONG index, const char* type, const char* extensions,
                             const char* text);

  // 1 when the script ran to its end.
  virtual BOOL RunScript(LONG windowId, LONG frameId, const char* text);
  // Nonzero when a value came back (its text in result).
  virtual BOOL RunWatch(LONG windowId, LONG frameId, const char* text, std::string* result, int flag);
  virtual BOOL RunScriptOnWindowEvent(LONG event, LONG windowId, LONG frameId, const char* text);
  virtual BOOL RunScriptOnFrameEvent(LONG event, LONG windowId, LONG frameId, const char* text);
  // The handler's result: 0 when it answered false (the action is cancelled).
  virtual BOOL RunScriptOnFormEvent(LONG event, LONG windowId, LONG frameId, LONG index, const char* text);
  virtual BOOL RunScriptOnLinkAreaEvent(LONG event, LONG windowId, LONG frameId, LONG index, const char* text);
  virtual BOOL RunScriptOnImageEvent(LONG event, LONG windowId, LONG frameId, LONG index, const char* text);
  virtual BOOL RunScriptOnElementEvent(LONG event, LONG windowId, LONG frameId, LONG formIndex, LONG elementIndex,
                                       const char* text, LONG optionIndex);

  // For the engine's native functions.
  LONG Call(LONG windowId, LONG frameId, LONG kind, LONG id, CArgList* input, CArgList* output);
  struct Impl;

 private:
  Impl* m_p;
};
