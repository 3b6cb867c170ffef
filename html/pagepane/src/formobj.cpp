// The forms collection of page scripts with the form, control, select and option objects, and
// the registration of forms and controls with the script host so that their events reach the
// scripts.
#include <algorithm>
#include <cctype>
#include <strings.h>

#include "pagepane/htmform.h"
#include "pagepane/htmformctrl.h"
#include "pagepane/htmformobj.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmscript.h"
#include "user/controls.h"
#include "user/messages.h"

namespace {

// Form data is reached under the origin rule and "InterFrameExchange".
CHtmDocument* DocumentOf(HtmScriptContext& c) {
  CHtmDocument* d = nullptr;
  // Only a document the host reaches as local is returned; for any other the groups below answer
  // with status 0.
  return c.host->ReachWindow(c, true, &d) == HTM_REACH_LOCAL ? d : nullptr;
}

CHtmFormControl* ControlOf(HtmScriptContext& c, CHtmDocument* d) {
  return d->GetFormElement(HtmScriptInt(c, "iFormNo"), HtmScriptInt(c, "iElementNo"));
}

bool IsToggle(CHtmFormControl* control) {
  return control->IsKindOf(HTM_KIND_CHECKBOX) || control->IsKindOf(HTM_KIND_RADIO);
}

// The blur method takes the focus away from whichever control had it.
LONG Blur(HtmScriptContext& c) {
  CHtmDocument* running = c.current;
  // The focus goes to the view of the document whose script is running, not to that of the
  // control's document, and the result is 1 even when there is no view.
  if (running && running->m_pFrame && running->m_pFrame->GetViewHwnd()) SetFocus(running->m_pFrame->GetViewHwnd());
  return 1;
}

LONG Focus(CHtmFormControl* control) {
  if (!control->Window()) return 0;
  SetFocus(control->Window());
  return 1;
}

// The group handlers share one contract: the return value says whether the id belongs to the
// group, and status says whether the call worked. A known id with an unreachable document returns
// true with status 0.
bool FormsGroup(LONG id, HtmScriptContext& c, LONG* status) {
  *status = 0;
  if (id != 280) return false;
  if (CHtmDocument* d = DocumentOf(c)) {
    c.output->Add("length", static_cast<LONG>(d->GetFormCount()));
    *status = 1;
  }
  return true;
}

bool ListLengthGroup(LONG id, HtmScriptContext& c, LONG* status) {
  *status = 0;
  if (id != 298) return false;
  CHtmDocument* d = DocumentOf(c);
  CHtmForm* form = d ? d->FindForm(HtmScriptInt(c, "iFormNo")) : nullptr;
  if (form) {
    c.output->Add("length", static_cast<LONG>(form->GetCount()));
    *status = 1;
  }
  return true;
}

bool FormGroup(LONG id, HtmScriptContext& c, LONG* status) {
  *status = 0;
  // 284 is left out although it lies inside the range, so it is reported as not belonging to this
  // group.
  if (id < 283 || id > 296 || id == 284) return false;
  CHtmDocument* d = DocumentOf(c);
  CHtmForm* form = d ? d->FindForm(HtmScriptInt(c, "iFormNo")) : nullptr;
  // The form is looked up before the switch, so a bad form number gives status 0 for reads and
  // writes alike.
  if (!form) return true;
  CHtmLink* link = form->m_pLink;
  *status = 1;
  switch (id) {
    case 283: c.output->Add("length", static_cast<LONG>(form->GetCount())); break;
    case 285: c.output->Add("action", link && link->GetFullURL() ? link->GetFullURL() : ""); break;
    case 286: {
      const std::string text = HtmScriptText(c, "action");
      // An empty action is ignored but still counts as success, as does a form without a link.
      if (link && !text.empty()) link->SetURL(text.c_str(), d->GetMainDocument());
      break;
    }
    case 287:
      c.output->Add("encoding", form->m_nEncoding == HTM_ENC_VORN ? "application/x-vorn-form"
                                                                  : "application/x-www-form-urlencoded");
      break;
    case 288: *status = 0; break;
    // Bit 1 of the link's flags stands for post; without a link the form reads as get.
    case 289: c.output->Add("method", link && (link->m_dwFlags & 1) ? "post" : "get"); break;
    case 290: {
      std::string text = HtmScriptText(c, "method");
      // The method is compared in lower case, and the cast keeps negative char values out of
      // tolower, which is undefined for them. A word other than post or get leaves the flag alone.
      for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (link && text == "post") link->m_dwFlags |= 1;
      if (link && text == "get") link->m_dwFlags &= ~1u;
      break;
    }
    case 291: c.output->Add("name", form->m_strName.c_str()); break;
    case 292: form->SetName(HtmScriptText(c, "name").c_str()); break;
    case 293: c.output->Add("target", link ? link->GetTarget() : ""); break;
    case 294:
      if (link) link->SetTarget(HtmScriptText(c, "target").c_str());
      break;
    // Script calls pass false where the Click methods of the buttons pass true.
    case 295: form->Reset(false); break;
    case 296: form->Submit(false); break;
    default: *status = 0; break;
  }
  return true;
}

// The nine control kinds; a property id is its kind plus an offset.
const LONG kKinds[] = {300, 307, 317, 327, 346, 358, 370, 382, 398, 414};

LONG KindOf(LONG id) {
  // The bounds are exclusive, so a base id itself matches nothing, and the last entry, 414, only
  // closes the ninth range. Id 320 gives kind 317, and its offset 3 is the name read in Common.
  for (size_t i = 0; i + 1 < sizeof kKinds / sizeof kKinds[0]; ++i)
    if (id > kKinds[i] && id < kKinds[i + 1]) return kKinds[i];
  return 0;
}

// The common part of every kind: type, name and value (offsets 1 to 6).
LONG Common(LONG offset, HtmScriptContext& c, CHtmFormControl* control) {
  // A result of -1 hands the offset on to the function for the kind; 0 and 1 are final.
  switch (offset) {
    case 1: c.output->Add("type", control->GetTypeName()); return 1;
    case 3: c.output->Add("name", control->m_strName.c_str()); return 1;
    case 4: control->SetName(HtmScriptText(c, "name").c_str()); return 1;
    case 5: {
      if (control->IsKindOf(HTM_KIND_LINE_EDIT) && control->m_nType == 0) return 0;  // a password stays unread
      const std::string value = control->GetScriptValue();
      // An empty value adds no output entry, yet the status is 1.
      if (!value.empty()) c.output->Add("value", value.c_str());
      return 1;
    }
    case 6: control->SetScriptValue(HtmScriptText(c, "value").c_str()); return 1;
    default: return -1;
  }
}

// The default state lives in CHtmPlainControl and needs the cast, while m_nChecked is reached
// through the base class. Offsets 7 to 11 refuse controls that are neither checkbox nor radio
// button.
LONG Toggle(LONG offset, HtmScriptContext& c, CHtmFormControl* control) {
  auto* plain = dynamic_cast<CHtmPlainControl*>(control);
  const bool toggle = IsToggle(control);
  switch (offset) {
    case 7:
      if (!toggle || !plain) return 0;
      c.output->Add("defaultChecked", static_cast<LONG>(plain->m_nDefaultChecked != 0));
      return 1;
    case 8:
      if (!toggle || !plain) return 0;
      plain->m_nDefaultChecked = HtmScriptInt(c, "defaultChecked") != 0;
      return 1;
    case 9:
      if (!toggle) return 0;
      c.output->Add("checked", static_cast<LONG>(control->m_nChecked != 0));
      return 1;
    case 10: {
      // Applied: 1, so that a script can tell it from a control that is not there.
      if (!toggle) return 0;
      const bool on = HtmScriptInt(c, "checked") != 0;
      // A radio button with a form is set through the form, because turning one on concerns the
      // others of its group; a checkbox only changes itself.
      if (control->IsKindOf(HTM_KIND_RADIO) && control->m_pForm) control->m_pForm->CheckRadio(control, on);
      else control->m_nChecked = on ? 1 : 0;
      // The state is kept in the element and not sent to the window, so a repaint is needed to
      // show it.
      if (control->Window()) InvalidateRect(control->Window(), nullptr, TRUE);
      return 1;
    }
    case 11:
      if (!control->IsKindOf(HTM_KIND_RADIO) || !control->m_pForm) return 0;
      c.output->Add("length", static_cast<LONG>(control->m_pForm->GetRadioGroupSize(control->m_strName.c_str())));
      return 1;
    case 13: return Blur(c);
    case 14: return Focus(control);
    // This runs the script handler only, whereas offset 8 in ButtonLike calls Click and so also
    // carries out the button's action.
    case 15: control->FireClick(); return 1;
    default: return 0;
  }
}

LONG TextLike(LONG offset, HtmScriptContext& c, CHtmFormControl* control) {
  switch (offset) {
    case 7: {
      const std::string value = control->GetDefaultValue();
      // An empty default is reported as 0, unlike the empty value in Common, which gives 1.
      if (value.empty()) return 0;
      c.output->Add("defaultValue", value.c_str());
      return 1;
    }
    case 8: control->SetDefaultValue(HtmScriptText(c, "defaultValue").c_str()); return 1;
    case 9: return Blur(c);
    case 10: return Focus(control);
    case 11:
      // Start 0 and end -1 select the whole text. Other kinds and controls without a window get 1
      // with nothing done.
      if ((control->IsKindOf(HTM_KIND_LINE_EDIT) || control->IsKindOf(HTM_KIND_TEXTAREA)) && control->Window())
        SendMessageA(control->Window(), EM_SETSEL, 0, -1);
      return 1;
    default: return 0;
  }
}

LONG ButtonLike(LONG offset, HtmScriptContext& c, CHtmFormControl* control) {
  switch (offset) {
    case 7: return Blur(c);
    case 8: control->Click(); return 1;  // a submit or reset button submits or resets as a mouse click does
    case 9: return Focus(control);
    default: return 0;
  }
}

bool ElementsGroup(LONG id, HtmScriptContext& c, LONG* status) {
  *status = 0;
  const LONG kind = KindOf(id);
  if (!kind) return false;
  CHtmDocument* d = DocumentOf(c);
  CHtmFormControl* control = d ? ControlOf(c, d) : nullptr;
  if (!control) return true;
  const LONG offset = id - kind;
  LONG r = Common(offset, c, control);
  // Common goes first, and the kind's own function is asked only after -1. Kinds 307 to 327 are
  // button-like, 346 to 370 text-like, 382 and 398 toggles; 300 has only the common offsets. Id
  // 392 is 382 + 10 and sets checked.
  if (r < 0) {
    if (kind == 300) r = 0;
    else if (kind < 346) r = ButtonLike(offset, c, control);
    else if (kind < 382) r = TextLike(offset, c, control);
    else r = Toggle(offset, c, control);
  }
  *status = r;
  return true;
}

using Options = std::vector<CHtmPlainControl::Option>;

bool InRange(const Options& options, LONG index) { return index >= 0 && static_cast<size_t>(index) < options.size(); }

// One option selected or not; a single-choice list keeps at most one selected.
LONG Select(CHtmPlainControl* select, LONG index, bool on) {
  Options& options = select->m_options;
  if (!InRange(options, index)) return 0;
  // Only switching on clears the others. Switching off the selected one leaves a single-choice
  // list with none selected, and SelectedIndex then gives -1.
  if (on && !select->m_bMultiple)
    for (auto& o : options) o.selected = false;
  options[static_cast<size_t>(index)].selected = on;
  if (select->Window()) InvalidateRect(select->Window(), nullptr, TRUE);
  return 1;
}

LONG SelectedIndex(const Options& options) {
  // In a list of several choices this finds the first one selected.
  for (size_t i = 0; i < options.size(); ++i)
    if (options[i].selected) return static_cast<LONG>(i);
  return -1;
}

// The engine keeps indices below this; a page cannot grow a list without end.
constexpr LONG kMaxOptions = 4096;

bool OptionsGroup(LONG id, HtmScriptContext& c, LONG* status) {
  *status = 0;
  if (id < 415 || id > 442) return false;
  CHtmDocument* d = DocumentOf(c);
  CHtmFormControl* control = d ? ControlOf(c, d) : nullptr;
  auto* select = control && control->IsKindOf(HTM_KIND_SELECT) ? dynamic_cast<CHtmPlainControl*>(control) : nullptr;
  if (!select) return true;
  Options& options = select->m_options;
  const LONG index = HtmScriptInt(c, "iOptionNo");
  LONG r = 1;
  switch (id) {
    case 415:
    case 426: c.output->Add("length", static_cast<LONG>(options.size())); break;
    case 417: c.output->Add("type", select->m_bMultiple ? "select-multiple" : "select-one"); break;
    case 419: c.output->Add("name", select->m_strName.c_str()); break;
    case 420: select->SetName(HtmScriptText(c, "name").c_str()); break;
    case 421:
    case 428: c.output->Add("selectedIndex", SelectedIndex(options)); break;
    case 422:
    case 429: r = Select(select, HtmScriptInt(c, "selectedIndex"), true); break;
    case 423: r = Blur(c); break;
    case 424: r = Focus(select); break;
    case 431:
      // An index out of range reads as 0 with status 1, whereas the matching write in 432 fails
      // with status 0.
      c.output->Add("defaultSelected",
                    static_cast<LONG>(InRange(options, index) && options[static_cast<size_t>(index)].defaultSelected));
      break;
    case 432:
      r = InRange(options, index) ? 1 : 0;
      if (r) options[static_cast<size_t>(index)].defaultSelected = HtmScriptInt(c, "defaultSelected") != 0;
      break;
    case 433:
      c.output->Add("selected",
                    static_cast<LONG>(InRange(options, index) && options[static_cast<size_t>(index)].selected));
      break;
    case 434: r = Select(select, index, HtmScriptInt(c, "selected") != 0); break;
    case 435: c.output->Add("index", index); break;
    case 437:
    case 439: {
      // The comma sets the status and returns true, which skips the assignment of r after the
      // switch.
      if (!InRange(options, index)) return *status = 0, true;
      const auto& o = options[static_cast<size_t>(index)];
      // An option without a value of its own reports its text as the value.
      if (id == 439) c.output->Add("text", o.text.c_str());
      else c.output->Add("value", (o.hasValue ? o.value : o.text).c_str());
      break;
    }
    case 438:
    case 440: {
      if (!InRange(options, index)) return *status = 0, true;
      auto& o = options[static_cast<size_t>(index)];
      if (id == 440) {
        o.text = HtmScriptText(c, "text");
      } else {
        o.value = HtmScriptText(c, "value");
        // The flag keeps even an empty value distinct from no value, or 437 would fall back to the
        // text.
        o.hasValue = true;
      }
      break;
    }
    case 441: {
      if (index < 0 || index >= kMaxOptions) return *status = 0, true;
      // This marks where registration begins. With 2 options and index 5 the list grows to 6 and
      // options 2 to 5 are registered; replacing index 1 of 6 registers only that one.
      const LONG first = std::min(static_cast<LONG>(options.size()), index);
      if (options.size() <= static_cast<size_t>(index)) options.resize(static_cast<size_t>(index) + 1);
      // The reference is taken after the resize, which may move the options in memory.
      CHtmPlainControl::Option& o = options[static_cast<size_t>(index)];
      o = CHtmPlainControl::Option{};
      o.text = HtmScriptText(c, "strOptionText");
      o.value = HtmScriptText(c, "strOptionValue");
      o.hasValue = true;
      o.defaultSelected = HtmScriptInt(c, "iDefaultChecked") != 0;
      // Going through Select lets a single-choice list clear its earlier choice.
      if (HtmScriptInt(c, "iSelected")) Select(select, index, true);
      // The empty options before it and the new one are the engine's objects too.
      for (LONG i = first; i <= index; ++i)
        HtmRegisterScriptOption(select, i, options[static_cast<size_t>(i)].text.c_str());
      break;
    }
    case 442:
      // Later options move down by one. An index out of range removes nothing and still gives 1.
      if (InRange(options, index)) options.erase(options.begin() + index);
      break;
    default: r = 0; break;  // index (436) cannot be set
  }
  *status = r;
  return true;
}

// The initializer runs at static initialization and registers the five handlers; the constant
// exists only to make that happen.
const bool g_registered = [] {
  HtmSetScriptGroup(HTM_SG_FORMS, &FormsGroup);
  HtmSetScriptGroup(HTM_SG_LIST_LENGTH, &ListLengthGroup);
  HtmSetScriptGroup(HTM_SG_FORM, &FormGroup);
  HtmSetScriptGroup(HTM_SG_ELEMENTS, &ElementsGroup);
  HtmSetScriptGroup(HTM_SG_OPTIONS, &OptionsGroup);
  return true;
}();

// The host and ids of the form's frame; false without scripting.
bool FrameIds(CHtmForm* form, CHtmScriptHost** host, LONG* w, LONG* f) {
  CHtmDocument* d = form ? form->m_pDocument : nullptr;
  return d && d->ScriptFrame(host, w, f);
}

LONG FormIndex(CHtmForm* form) {
  // Counting the earlier forms gives a zero-based position: the first form is 0 and the third is
  // 2.
  LONG i = 0;
  for (CHtmForm* f = form->m_pPrev; f; f = f->m_pPrev) ++i;
  return i;
}

}  // namespace

// The engine knows a SELECT of several choices by the type name it would report.
const char* HtmScriptTypeName(CHtmFormControl* control) {
  // The cast accepts null but the fallback call does not, so a control must be given.
  auto* plain = dynamic_cast<CHtmPlainControl*>(control);
  return plain && control->IsKindOf(HTM_KIND_SELECT) && plain->m_bMultiple ? "select-multiple" : control->GetTypeName();
}

void CHtmDocument::RegisterScriptForm(int number, const char* name) {
  CHtmScriptHost* host = nullptr;
  LONG w = 0, f = 0;
  // Without a script frame the call does nothing; the element and option versions below behave
  // alike.
  if (ScriptFrame(&host, &w, &f)) host->EntryForm(w, f, number, name, this);
}

void CHtmDocument::RegisterScriptElement(int number, int element, int radio, const char* type, const char* name) {
  CHtmScriptHost* host = nullptr;
  LONG w = 0, f = 0;
  if (ScriptFrame(&host, &w, &f)) host->EntryElement(w, f, number, element, radio, type, name, this);
}

void CHtmDocument::RegisterScriptOption(int number, int element, int option, const char* text) {
  CHtmScriptHost* host = nullptr;
  LONG w = 0, f = 0;
  if (ScriptFrame(&host, &w, &f)) host->EntryOption(w, f, number, element, option, text, this);
}

// A form, control or option is made known only once its form is numbered; numbering the forms
// registers everything added before.
void HtmRegisterScriptForm(CHtmForm* form) {
  if (form && form->m_pDocument && form->m_nNumber >= 0)
    form->m_pDocument->RegisterScriptForm(form->m_nNumber, form->m_strName.c_str());
}

void HtmRegisterScriptElement(CHtmForm* form, CHtmFormControl* control) {
  if (!control || !form || !form->m_pDocument || form->m_nNumber < 0) return;
  // The group index is passed only for radio buttons; other kinds get -1.
  form->m_pDocument->RegisterScriptElement(form->m_nNumber, form->FindElement(control),
                                           control->m_nKind == HTM_KIND_RADIO ? control->m_nGroupIndex : -1,
                                           HtmScriptTypeName(control), control->m_strName.c_str());
}

void HtmRegisterScriptOption(CHtmFormControl* select, LONG option, const char* text) {
  CHtmForm* form = select ? select->m_pForm : nullptr;
  if (!form || !form->m_pDocument || form->m_nNumber < 0) return;
  const int element = form->FindElement(select);
  // A select that is not in its form's control list has no element number to register options
  // under.
  if (element < 0) return;
  form->m_pDocument->RegisterScriptOption(form->m_nNumber, element, option, text ? text : "");
}

// The engine's answer goes back to the caller, and without a script frame the answer is 1. Code 7
// becomes 9, and other codes become 8.
int HtmRunScriptFormEvent(CHtmForm* form, int code, const char* text) {
  CHtmScriptHost* host = nullptr;
  LONG w = 0, f = 0;
  if (!FrameIds(form, &host, &w, &f)) return 1;
  // The form's codes (8 submit, 7 reset) in the engine's numbering.
  const LONG event = code == 7 ? 9 : 8;
  return host->RunFormEvent(event, w, f, FormIndex(form), text, form->m_pDocument);
}

int HtmRunScriptElementEvent(CHtmFormControl* control, int code, const char* text) {
  CHtmScriptHost* host = nullptr;
  LONG w = 0, f = 0;
  CHtmForm* form = control ? control->m_pForm : nullptr;
  if (!form || !FrameIds(form, &host, &w, &f)) return 1;
  // The controls' codes (3 blur, 4 click, 5 focus, 6 change) in the engine's numbering.
  LONG event = 0;
  // The two numberings overlap without agreeing: 4 is click here but change in the engine, and 3
  // is blur here but click there, so a code must not be passed on untranslated. Unknown codes
  // return before the host is called.
  switch (code) {
    case 3: event = 6; break;
    case 4: event = 3; break;
    case 5: event = 5; break;
    case 6: event = 4; break;
    default: return 1;
  }
  // The handler's answer is dropped, and the result is 1 in every case.
  host->RunElementEvent(event, w, f, FormIndex(form), form->FindElement(control), -1, text, form->m_pDocument);
  return 1;
}
