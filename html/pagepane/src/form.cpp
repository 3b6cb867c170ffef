// One FORM: its controls, radio groups, focus walk, submission and reset; the document's list
// of forms.
#include <strings.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "pagepane/htmform.h"
#include "pagepane/htmformctrl.h"
#include "pagepane/htmformobj.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmscript.h"

// ---- radio groups

void CHtmRadioGroup::Add(CHtmFormControl* button) {
  // The index is read before the push, so the first button gets 0 and each later one its position
  // in m_buttons.
  button->m_nGroupIndex = Size();
  button->m_pGroup = this;
  m_buttons.push_back(button);
  // Must follow the push: SetChecked walks m_buttons and would miss a button that is not in it
  // yet. When several buttons arrive checked, the last one added wins.
  if (button->m_nChecked) SetChecked(button, true);
}

// Leaves at most one button checked. With check false the comparison fails for every button, so
// the whole group is cleared, not just the one passed in.
void CHtmRadioGroup::SetChecked(CHtmFormControl* button, bool check) {
  for (CHtmFormControl* b : m_buttons) {
    const bool on = b == button && check;
    b->m_nChecked = on ? 1 : 0;
    if (b->Window()) InvalidateRect(b->Window(), nullptr, TRUE);
  }
}

CHtmFormControl* CHtmRadioGroup::GetChecked() const {
  for (CHtmFormControl* b : m_buttons)
    if (b->m_nChecked) return b;
  return nullptr;
}

// Wraps at both ends. Stepping back adds n - 1 instead of subtracting 1, which keeps the operand
// of % non-negative: with three buttons, back from 0 gives (0 + 2) % 3 = 2. A lone button is its
// own neighbour; a button outside the group gives null.
CHtmFormControl* CHtmRadioGroup::GetNeighbour(CHtmFormControl* button, bool forward) const {
  const int n = Size();
  for (int i = 0; i < n; ++i)
    if (m_buttons[i] == button) return m_buttons[(i + (forward ? 1 : n - 1)) % n];
  return nullptr;
}

// ---- request node

void CHtmFormRequestNode::SetRequest(const HtmLinkRequest& r) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_request = r;
}

// Hands out a copy under the lock; the stored request stays in place until the next SetRequest.
HtmLinkRequest CHtmFormRequestNode::TakeRequest() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_request;
}

// ---- the form

CHtmForm::CHtmForm() = default;

CHtmForm::~CHtmForm() {
  if (m_pLink) m_pLink->Release();
}

// Works once per form: after a link exists, further calls return false and change nothing. Submit
// needs both the link and the document set here.
bool CHtmForm::SetAction(const char* url, const char* target, int post, int encoding, CHtmDocument* document) {
  if (m_pLink || !document) return false;
  m_pDocument = document;
  m_pLink = document->CreateLink(url ? url : "", target);
  if (!m_pLink) return false;
  // Bit 0 marks a POST and is what Submit later turns into the request's method. Of the link's
  // earlier flags only kHtmRequestExtra survives.
  m_pLink->m_dwFlags = (m_pLink->m_dwFlags & kHtmRequestExtra) | (post ? 1u : 0u) | kHtmRequestForm;
  m_nEncoding = encoding;
  if (encoding == HTM_ENC_VORN) m_pLink->m_dwFlags |= kHtmRequestExtra;
  return true;
}

// Walks to the tail from whichever form it is called on and returns the new form, which AddForm
// stores as its last form.
CHtmForm* CHtmForm::Append(CHtmForm* form) {
  CHtmForm* last = this;
  while (last->m_pNext) last = last->m_pNext;
  last->m_pNext = form;
  form->m_pPrev = last;
  // A negative number means scripts have not been told of the list yet. The new form then stays
  // unnumbered too, and RegisterScriptObjects counts it later with the rest.
  if (last->m_nNumber >= 0) form->m_nNumber = last->m_nNumber + 1;
  return form;
}

// Prepares the select held back by AddElement. Returns null when none is waiting, so calling it
// twice in a row is harmless.
CHtmFormControl* CHtmForm::FlushPendingSelect() {
  CHtmFormControl* s = m_pPendingSelect;
  if (!s) return nullptr;
  s->PrepareControl(0, HtmNextControlId());
  m_pPendingSelect = nullptr;
  return s;
}

// A select is not prepared on arrival but held until the next select comes or FlushPendingSelect
// is called; the return value is the select that was flushed, if any. For select A, text T, select
// B, T is prepared first, then A when B arrives, and A is returned. Positions in m_controls still
// follow the order of adding.
CHtmFormControl* CHtmForm::AddElement(CHtmFormControl* control, HWND) {
  if (!control) return nullptr;
  control->m_pForm = this;
  if (control->IsKindOf(HTM_KIND_RADIO)) {
    auto& group = m_radioGroups[control->m_strName];
    if (!group) group = std::make_unique<CHtmRadioGroup>();
    group->Add(control);
  }
  CHtmFormControl* flushed = nullptr;
  if (control->IsKindOf(HTM_KIND_SELECT)) {
    flushed = FlushPendingSelect();
    m_pPendingSelect = control;
  } else {
    control->PrepareControl(0, HtmNextControlId());
    if (control->IsKindOf(HTM_KIND_LINE_EDIT) && !control->IsKindOf(HTM_KIND_ISINDEX_FIELD)) ++m_nLineEdits;
  }
  bool numbered = false;
  {
    // Under the list's lock: the numbering either sees this control or numbers the form after
    // it was added, and the control registers itself in the second case only.
    std::unique_lock<std::recursive_mutex> hold;
    // Without a document there is no list lock to take, and hold stays empty.
    if (m_pDocument) hold = std::unique_lock<std::recursive_mutex>(m_pDocument->m_formLock);
    m_controls.push_back(control);
    numbered = m_nNumber >= 0;
  }
  if (numbered) HtmRegisterScriptElement(this, control);
  return flushed;
}

// Numbers the forms from 0 starting at this one, so it has to be called on the head of the list.
// Under the lock it copies what scripts need to know into plain structs; the host is called from
// those copies afterwards.
void CHtmForm::RegisterScriptObjects() {
  struct Control {
    int index, radio;
    std::string type, name;
    std::vector<std::string> options;
  };
  struct Form {
    int number;
    std::string name;
    std::vector<Control> controls;
  };
  std::vector<Form> forms;
  CHtmDocument* document = m_pDocument;
  if (!document) return;
  {
    std::lock_guard<std::recursive_mutex> hold(document->m_formLock);
    if (m_nNumber >= 0) return;  // counted already
    int number = 0;
    for (CHtmForm* f = this; f; f = f->m_pNext, ++number) {
      f->m_nNumber = number;
      Form entry{number, f->m_strName, {}};
      for (size_t i = 0; i < f->m_controls.size(); ++i) {
        CHtmFormControl* c = f->m_controls[i];
        // The element index is the position in m_controls, the same one GetElement takes. Controls
        // other than radio buttons carry -1 as their group index.
        Control ce{static_cast<int>(i), c->m_nKind == HTM_KIND_RADIO ? c->m_nGroupIndex : -1, HtmScriptTypeName(c),
                   c->m_strName, {}};
        if (auto* plain = dynamic_cast<CHtmPlainControl*>(c); plain && c->IsKindOf(HTM_KIND_SELECT))
          for (const auto& o : plain->m_options) ce.options.push_back(o.text);
        entry.controls.push_back(std::move(ce));
      }
      forms.push_back(std::move(entry));
    }
  }
  // Outside the lock: the host may hand the registrations to the window thread.
  for (const Form& f : forms) {
    document->RegisterScriptForm(f.number, f.name.c_str());
    for (const Control& c : f.controls) {
      document->RegisterScriptElement(f.number, c.index, c.radio, c.type.c_str(), c.name.c_str());
      for (size_t j = 0; j < c.options.size(); ++j)
        document->RegisterScriptOption(f.number, c.index, static_cast<int>(j), c.options[j].c_str());
    }
  }
}

void CHtmForm::PostControlRequest(CHtmFormControl* control) {
  if (control && m_pDocument) m_pDocument->PostFocusControl(control);
}

// Marks the form closed with bit 1 and steps back to the nearest form still open. If there is
// none, the walk ends on the head of the list, which is then returned although closed.
CHtmForm* CHtmForm::Close() {
  m_dwState |= 1;
  CHtmForm* f = this;
  while ((f->m_dwState & 1) && f->m_pPrev) f = f->m_pPrev;
  return f;
}

CHtmFormControl* CHtmForm::GetElement(int index) const {
  return index >= 0 && index < GetCount() ? m_controls[static_cast<size_t>(index)] : nullptr;
}

// Searches from the end, so a recently added control is found quickly; FindElement searches from
// the front.
int CHtmForm::IndexOfElement(CHtmFormControl* control) const {
  for (int i = GetCount() - 1; i >= 0; --i)
    if (m_controls[static_cast<size_t>(i)] == control) return i;
  return -1;
}

int CHtmForm::FindElement(CHtmFormControl* control) const {
  for (int i = 0; i < GetCount(); ++i)
    if (m_controls[static_cast<size_t>(i)] == control) return i;
  return -1;
}

CHtmRadioGroup* CHtmForm::FindRadioGroup(const std::string& name) const {
  auto it = m_radioGroups.find(name);
  return it == m_radioGroups.end() ? nullptr : it->second.get();
}

int CHtmForm::GetRadioGroupSize(const char* name) const {
  CHtmRadioGroup* g = FindRadioGroup(name ? name : "");
  return g ? g->Size() : 0;
}

// An installed hook replaces the script engine altogether. Submit and Reset both read a result of
// 0 as a cancel.
int CHtmForm::RunEvent(int code, const char* text) {
  auto& hook = CHtmFormControl::EventHook();
  if (hook) return hook(nullptr, code, text ? text : "");
  return HtmRunScriptFormEvent(this, code, text ? text : "");
}

// True means the submission was dealt with, not that a request went out: a handler that cancels
// also gives true. False is left for a missing link or document, or an encoding failure.
bool CHtmForm::Submit(bool runHandler) {
  // Bit 2 is set while the handler runs, so a handler that submits the same form returns here
  // instead of recursing.
  if (m_dwState & 2) return true;
  if (runHandler && !m_strOnSubmit.empty() && HtmScriptingOn()) {
    m_dwState |= 2;
    const int r = RunEvent(8, m_strOnSubmit.c_str());
    m_dwState &= ~2u;
    if (r == 0) return true;
  }
  if (!m_pLink || !m_pDocument) return false;
  std::string query, body;
  // The access manager's mail sender doubles leading dots and ends the data itself: a body
  // stuffed here too would reach the reader with doubled dots and a stray "." line.
  if (!EncodeParam(query, body, m_pDocument->m_nCharsetCode, !IsMailForm())) return false;
  HtmLinkRequest r;
  std::string url = m_pLink->GetFullURL() ? m_pLink->GetFullURL() : "";
  r.target = m_pLink->GetTarget();
  r.flags = m_pLink->m_dwFlags & (kHtmRequestForm | kHtmRequestExtra);
  r.method = (m_pLink->m_dwFlags & 1) ? 1 : 0;
  if (r.method == 1) {
    // A POST form with nothing to send still posts: the body is then the empty query.
    r.post = body.empty() ? query : body;
    r.headers = m_headers;
  } else if (strncasecmp(url.c_str(), "mailto:", 7) != 0) {
    // The query replaces any query already in the action, and the fragment is cut so that the new
    // query does not end up behind it. "/find?x=1#top" with "q=a" becomes "/find?q=a".
    const size_t hash = url.find('#');
    if (hash != std::string::npos) url.erase(hash);
    const size_t q = url.find('?');
    if (q != std::string::npos) url.erase(q);
    url += '?';
    url += query;
  }
  r.url = url;
  m_lastRequest = r;
  // The node is filled before its address is posted, so whoever handles it finds the request
  // ready. The node is a member of the form, not a copy.
  m_requestNode.SetRequest(r);
  m_pDocument->PostHandle(3, &m_requestNode);
  return true;
}

// Returns true only if the controls were reset. Bit 4 stops a reset handler from re-entering; it
// is separate from Submit's bit 2, so a submit handler may still reset the form.
bool CHtmForm::Reset(bool runHandler) {
  if (m_dwState & 4) return false;
  if (runHandler && !m_strOnReset.empty() && HtmScriptingOn()) {
    m_dwState |= 4;
    const int r = RunEvent(7, m_strOnReset.c_str());
    m_dwState &= ~4u;
    if (r == 0) return false;
  }
  for (CHtmFormControl* c : m_controls) c->Reset();
  return true;
}

void CHtmForm::CheckRadio(CHtmFormControl* button, bool check) {
  if (!button) return;
  if (CHtmRadioGroup* g = FindRadioGroup(button->m_strName)) g->SetChecked(button, check);
}

void CHtmForm::MoveRadioFocus(CHtmFormControl* button, bool forward) {
  CHtmRadioGroup* g = button ? FindRadioGroup(button->m_strName) : nullptr;
  CHtmFormControl* next = g ? g->GetNeighbour(button, forward) : nullptr;
  if (next && next->Window()) SetFocus(next->Window());
}

// A radio group acts as one stop. Take text 0, radios 1 and 2 of one group with 2 checked, and
// button 3: forward from 0 lands on 2, and forward from 2 on 3. If nothing else can take the
// focus, the loop comes back to its start and focus stays put.
void CHtmForm::MoveFocus(CHtmFormControl* control, bool forward) {
  const int n = GetCount();
  const int start = FindElement(control);
  if (n < 2 || start < 0) return;
  auto step = [&](int i) { return (i + (forward ? 1 : n - 1)) % n; };
  const bool fromRadio = control->IsKindOf(HTM_KIND_RADIO);
  for (int i = step(start); i != start; i = step(i)) {
    CHtmFormControl* c = m_controls[static_cast<size_t>(i)];
    // Leaving a radio button skips the rest of its own group; moving inside the group is
    // MoveRadioFocus's job.
    if (fromRadio && c->IsKindOf(HTM_KIND_RADIO) && c->m_strName == control->m_strName) continue;
    if (c->IsKindOf(HTM_KIND_RADIO)) {
      CHtmFormControl* checked = c->m_pGroup ? c->m_pGroup->GetChecked() : nullptr;
      // Enters a group at its checked button, or at the button just reached when none is checked
      // or the checked one has no window.
      CHtmFormControl* to = checked && checked->Window() ? checked : c;
      if (to->Window()) {
        SetFocus(to->Window());
        return;
      }
      continue;
    }
    if (!c->Window()) continue;
    SetFocus(c->Window());
    return;
  }
}

// ---- the document's forms

void CHtmDocument::AddForm(CHtmForm* form) {
  if (!form) return;
  CHtmForm* first = nullptr;
  bool numberAll = false;
  {
    std::lock_guard<std::recursive_mutex> hold(m_formLock);
    // The first form does not pass through Append and so keeps its negative number, which is what
    // makes numberAll true on a page already prepared for scripts.
    if (!m_pFirstForm) m_pFirstForm = m_pLastForm = form;
    else m_pLastForm = m_pLastForm->Append(form);
    first = m_pFirstForm;
    // Before the page is prepared for scripts its forms stay unnumbered.
    numberAll = m_bScriptingPrepared.load() && first->m_nNumber < 0;
  }
  // Outside the lock: the host may hand the registration to the window thread.
  if (numberAll)
    first->RegisterScriptObjects();
  else
    HtmRegisterScriptForm(form);  // numbered by Append once the list is
}

// Searches back from the last form for one not closed; null when all are closed or there are none.
CHtmForm* CHtmDocument::GetCurrentForm() {
  std::lock_guard<std::recursive_mutex> hold(m_formLock);
  CHtmForm* f = m_pLastForm;
  while (f && (f->m_dwState & 1)) f = f->m_pPrev;
  return f;
}

CHtmForm* CHtmDocument::CloseForm() {
  CHtmForm* f = GetCurrentForm();
  return f ? f->Close() : nullptr;
}

// Counts positions in the list instead of reading m_nNumber, so it also works before the forms are
// numbered. A number out of range gives null.
CHtmForm* CHtmDocument::FindForm(int number) {
  std::lock_guard<std::recursive_mutex> hold(m_formLock);
  int i = 0;
  for (CHtmForm* f = m_pFirstForm; f; f = f->m_pNext, ++i)
    if (i == number) return f;
  return nullptr;
}

CHtmFormControl* CHtmDocument::GetFormElement(int form, int index) {
  CHtmForm* f = FindForm(form);
  return f ? f->GetElement(index) : nullptr;
}

int CHtmDocument::GetFormCount() {
  std::lock_guard<std::recursive_mutex> hold(m_formLock);
  int n = 0;
  for (CHtmForm* f = m_pFirstForm; f; f = f->m_pNext) ++n;
  return n;
}

void CHtmDocument::FreeForms() {
  std::lock_guard<std::recursive_mutex> hold(m_formLock);
  for (CHtmForm* f = m_pFirstForm; f;) {
    // The next pointer has to be read before the delete, since it lives in the form being
    // destroyed.
    CHtmForm* next = f->m_pNext;
    delete f;
    f = next;
  }
  m_pFirstForm = m_pLastForm = nullptr;
}
