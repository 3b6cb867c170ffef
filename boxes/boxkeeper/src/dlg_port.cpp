/*
 * Moves a box's sources and schedules to and from registration files, and runs the file dialogs
 * and commands around that. An export turns the box into a keeperdata::PortBox and writes it. An
 * import hands keeperdata a BoxImportTarget, through which sources, schedules and log definitions
 * are added. Each operation fills a RegistrationLog, whose text comes back in a PortOutcome for
 * ShowOutcome to display. The dialogs share one hook procedure, which finds its object through the
 * window's user data and leaves the details to virtual methods.
 */
#include "dlg_port.h"

#include "dlg_box.h"

#include <ctime>

#include "dlg_box.h"
#include "keeperdata/logdefs.h"
#include "messages.h"
#include "boxmodel/settings.h"
#include "user/commdlg.h"
#include "user/menus.h"
#include "user/ownedmenu.h"
#include "user/resources.h"

namespace boxkeeper {
namespace {

using keeperdata::PortSchedule;
using keeperdata::PortSource;
using keeperdata::ScheduleKind;
using keeperdata::SourceType;

// Pairs of description and pattern, split by bars and closed by a double bar, which is the form
// CFileDialog expects.
constexpr char kFilter[] = "登録情報ﾌｧｲﾙ(*.hfr)|*.hfr|すべてのﾌｧｲﾙ|*.*||";
constexpr UINT kHelpButton = 9, kBuildCheck = 1034, kDetailButton = 1008;
constexpr UINT kHelpContextPopup = 0x0008;

// The pop-up topic of a control of the custom templates, and the menu that offers it.
struct PopupHelp {
  UINT control, menu, topic;
};
constexpr PopupHelp kPopupHelp[] = {{kHelpButton, 146, 3070}, {kBuildCheck, 147, 3071}, {kDetailButton, 148, 3072}};

// A box stores web type 0 where the file has 1; other types are the same in both. AddSource maps 1
// back to 0, so the two must be changed together.
int WebTypeOf(const CWebSourceOptions& o) { return o.type == 0 ? 1 : o.type; }

std::tm LocalOf(PlTime32 t) {
  time_t v = static_cast<time_t>(t);
  std::tm tm{};
  localtime_r(&v, &tm);
  return tm;
}

// Today at that hour and minute, local time.
PlTime32 TodayAt(int hour, int minute) {
  // Takes today's date and replaces the time of day. The -1 in tm_isdst makes mktime work out
  // daylight saving for the requested hour; keeping the flag of the current moment could shift the
  // result by an hour on a changeover day.
  time_t now = time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  tm.tm_hour = hour, tm.tm_min = minute, tm.tm_sec = 0, tm.tm_isdst = -1;
  return static_cast<PlTime32>(mktime(&tm));
}

// Copies the log's text and count as they are now, so anything logged after this call is missing
// from the report.
PortOutcome Outcome(const keeperdata::PortResult& r, const keeperdata::RegistrationLog& log) {
  PortOutcome out;
  out.ok = r.ok;
  out.message = static_cast<UINT>(r.messageId);
  out.report = log.text();
  out.count = log.count();
  return out;
}

// The suggested file lies in the box's own folder and bears its name: a box named A gives A.hfr.
std::string DefaultFileOf(const CInfoBox& box) { return JoinPath(box.record.Path, std::string(box.record.Name) + ".hfr"); }

// After each operation: the views refreshed, then the failure's message or the report.
void ShowOutcome(CKVTLDBDoc& doc, const PortOutcome& out, const char* title) {
  // The refresh comes before the test of the result because a failed import may still have added
  // sources or schedules. The document may have no views.
  if (doc.views) doc.views->RefreshLists(15);
  if (!out.ok) {
    // A message id of 0 means there is nothing to show here, and the failure ends without a box.
    if (out.message) ShowResourceMessage(out.message);
    return;
  }
  if (!out.report.empty()) {
    CImportReportDlg report(title, out.report);
    report.DoModal();
  }
}

}  // namespace

// ---- the box model as the file sees it

keeperdata::PortBox ToPortBox(const CInfoBox& box) {
  // Builds the file's picture of a box without changing the box. Export writes it, and
  // BoxImportTarget::Schedules reuses it so that existing schedules appear to the importer in the
  // same form as those in a file.
  keeperdata::PortBox out;
  out.name = box.record.Name;
  out.language = box.record.Lang;
  for (const auto& s : box.sources) {
    PortSource p;
    p.url = s->url;
    p.name = s->name;
    p.subFolder = s->subfolders != 0;
    switch (s->kind) {
      case sourcepath::kKindWeb: {
        const CWebSourceOptions& o = s->webOptions;
        p.type = SourceType::kWww;
        p.webType = WebTypeOf(o);
        // For other web types these fields keep their initial state, and AddSource leaves a field
        // without a value at the new source's default.
        if (p.webType == 1 || p.webType == 2) {
          p.level = o.level;
          p.searchAll = o.Has(CWebSourceOptions::kSearchAll);
          p.image = o.Has(CWebSourceOptions::kImage);
          p.background = o.Has(CWebSourceOptions::kBackGround);
          p.frame = o.Has(CWebSourceOptions::kFrame);
          p.meta = o.Has(CWebSourceOptions::kMeta);
        }
        break;
      }
      case sourcepath::kKindMail:
        p.type = SourceType::kMail;
        p.option = s->data;
        // Records just that a user name or password exists; neither text is copied into the
        // PortSource.
        p.hasCredentials = !s->userName.empty() || !s->password.empty();
        break;
      case sourcepath::kKindFolder:
        p.type = SourceType::kFile;
        p.hasCredentials = !s->userName.empty() || !s->password.empty();
        break;
      case sourcepath::kKindLog: p.type = SourceType::kLog; break;
      // This continues the loop over the sources, not the switch, so the push_back below is
      // skipped.
      default: continue;  // an address of no known kind has no section
    }
    out.sources.push_back(std::move(p));
  }
  for (const auto& [sid, s] : box.schedules) {
    (void)sid;
    const ScdRecord& r = s->record;
    PortSchedule p;
    switch (r.Type) {
      case kScdOnce: p.kind = ScheduleKind::kOnce; break;
      case kScdDaily: p.kind = ScheduleKind::kEveryday; break;
      case kScdWeekly: p.kind = ScheduleKind::kEveryweek; break;
      default: continue;  // the file has no form for the other rules
    }
    // The file's command is 3 for a rebuild and 2 for any other kind; AddSchedule reads 3 as a
    // rebuild and everything else as an update.
    p.command = r.ExecKind == kExecRebuild ? 3 : 2;
    p.when = r.DateTime;
    // The hour and minute are local time, matching TodayAt, which turns them back into a time on
    // import.
    const std::tm tm = LocalOf(r.DateTime);
    p.hour = tm.tm_hour, p.minute = tm.tm_min;
    // A negative stored weekday means none is set, as AddSchedule passes for one-time and daily
    // schedules. It becomes 0 instead of going through the conversion.
    p.dayOfWeek = r.DayOfWeek < 0 ? 0 : PlLWSL_WeekdayFromStored(r.DayOfWeek);
    p.oneOff = !s->listed;
    out.schedules.push_back(p);
  }
  return out;
}

int BoxImportTarget::SourceCount() const { return static_cast<int>(box_.sources.size()); }

bool BoxImportTarget::RemoveSource(const std::string& url) {
  // An address the box does not hold gives false and changes nothing.
  CBoxSource* s = box_.FindSourceByUrl(url);
  return s && box_.RemoveSource(s);
}

// Builds a source from a file section and gives it to the box, the reverse of the first loop in
// ToPortBox. Returns false when the box does not take it.
bool BoxImportTarget::AddSource(const PortSource& p) {
  auto s = std::make_unique<CBoxSource>();
  s->url = p.url;
  s->subfolders = p.subFolder ? 1 : 0;
  switch (p.type) {
    case SourceType::kWww: {
      s->kind = sourcepath::kKindWeb;
      s->name = p.name;
      CWebSourceOptions& o = s->webOptions;
      o.type = p.webType == 1 ? 0 : p.webType;
      if (p.level) o.level = *p.level;
      // Each flag is an optional: true sets its bit, false clears it, and one without a value
      // leaves the bit as a new CWebSourceOptions has it. An image entry of false therefore clears
      // kImage, while a section without that entry keeps the default.
      const std::pair<const std::optional<bool>*, int> flags[] = {{&p.searchAll, CWebSourceOptions::kSearchAll},
                                                                 {&p.image, CWebSourceOptions::kImage},
                                                                 {&p.background, CWebSourceOptions::kBackGround},
                                                                 {&p.frame, CWebSourceOptions::kFrame},
                                                                 {&p.meta, CWebSourceOptions::kMeta}};
      for (const auto& [value, bit] : flags)
        if (*value) o.flags = **value ? o.flags | bit : o.flags & ~bit;
      // Set for every imported web source, even when the file gave no option at all.
      o.flags |= CWebSourceOptions::kChanged;
      break;
    }
    case SourceType::kMail:
    case SourceType::kFile: {
      // Named as a source added by hand is: from its address.
      sourcepath::RawEntry raw;
      raw.address = p.url;
      const sourcepath::Source described = sourcepath::Describe(raw);
      s->kind = p.type == SourceType::kMail ? sourcepath::kKindMail : sourcepath::kKindFolder;
      s->name = described.name;
      if (p.type == SourceType::kMail) s->data = p.option;
      break;
    }
    case SourceType::kLog:
      s->kind = sourcepath::kKindLog;
      s->name = p.name;
      break;
  }
  return box_.AddSource(std::move(s)) != nullptr;
}

std::vector<PortSchedule> BoxImportTarget::Schedules() const {
  return ToPortBox(box_).schedules;
}

bool BoxImportTarget::AddSchedule(const PortSchedule& p) {
  // Weekday -1 stands for none and is replaced only for weekly schedules.
  int type = kScdOnce, stored = -1;
  PlTime32 when = static_cast<PlTime32>(p.when);
  if (p.kind == ScheduleKind::kEveryday || p.kind == ScheduleKind::kEveryweek) {
    type = p.kind == ScheduleKind::kEveryday ? kScdDaily : kScdWeekly;
    // A repeating schedule takes its time from the hour and minute with today's date; the file's
    // full time is used for one-time schedules. For 7:30 daily, the start is 7:30 today, even if
    // that has already passed.
    when = TodayAt(p.hour, p.minute);
    if (type == kScdWeekly) stored = PlLWSL_WeekdayToStored(p.dayOfWeek);
  }
  return doc_.CreateSchedule(box_.id, p.command == 3 ? kExecRebuild : kExecUpdate, type, when, stored, 0) != nullptr;
}

std::vector<keeperdata::LogDefinition> BoxImportTarget::LogDefinitions() const {
  std::vector<keeperdata::LogDefinition> out;
  keeperdata::ReadLogDefinitions(&out);
  return out;
}

int BoxImportTarget::AddLogDefinition(const keeperdata::LogDefinition& d) { return keeperdata::AddLogDefinition(d); }

// ---- the operations

PortOutcome ExportCurrentBox(CKVTLDBDoc& doc, const std::string& path, const std::string& logFolder) {
  PortOutcome out;
  if (!doc.currentBox) return out;
  const CInfoBox& box = *doc.currentBox;
  keeperdata::RegistrationLog log(logFolder);
  log.BeginExport(box.record.Name, path);
  std::vector<keeperdata::LogDefinition> registered;
  keeperdata::ReadLogDefinitions(&registered);
  // The export runs while the arguments are evaluated, and Outcome reads the log by reference, so
  // the report includes what the export wrote to it.
  return Outcome(keeperdata::ExportBox(ToPortBox(box), registered, path, &log), log);
}

namespace {

// Shared by both imports. The caller opens the log with its own heading first, since this function
// only adds to it.
PortOutcome ImportInto(CKVTLDBDoc& doc, CInfoBox& box, const std::string& path, keeperdata::RegistrationLog* log) {
  BoxImportTarget target(doc, box);
  keeperdata::ImportOptions options;
  options.cutterSections = keeperdata::ReadLogCutterSections();
  const keeperdata::PortResult r = keeperdata::ImportBox(path, &target, options, log);
  // What was read before a failure stays in the box; a box that cannot be stored says so in
  // the report rather than passing for a clean import.
  if (!box.Save()) log->Message(path, 0, 26);
  // Must follow the save, or the line about a failed save would not reach the report.
  return Outcome(r, *log);
}

}  // namespace

PortOutcome ImportIntoCurrentBox(CKVTLDBDoc& doc, const std::string& path, const std::string& logFolder) {
  if (!doc.currentBox) return {};
  keeperdata::RegistrationLog log(logFolder);
  log.BeginImport(path, doc.currentBox->record.Name);
  return ImportInto(doc, *doc.currentBox, path, &log);
}

// Makes the box first and then imports into it like any existing one. The request must already
// hold a usable name, which CDBImportNewDlg::ReadFile prepares.
PortOutcome CreateBoxFromFile(CKVTLDBDoc& doc, const CreateRequest& request, const std::string& logFolder) {
  NewBoxInput in;
  in.name = request.name;
  in.parent = request.folder;
  in.language = request.language;
  in.buildAtExit = request.buildAtExit;
  CInfoBox* box = doc.NewBox(in);  // shows the document's message itself
  if (!box) return {};
  keeperdata::RegistrationLog log(logFolder);
  log.BeginCreate(request.file, request.name);
  // The rename note is logged only if the file's name had to be changed automatically; an empty
  // nameInFile means it was kept or the user settled it in the detail dialog.
  if (!request.nameInFile.empty()) log.Renamed(request.file, request.nameLine, request.nameInFile, request.name);
  // The new box becomes the current one whatever the import's result, and it is not removed if the
  // import fails.
  doc.SelectBox(box->id);
  return ImportInto(doc, *box, request.file, &log);
}

// ---- the file dialogs

CRegistrationFileDlg::CRegistrationFileDlg(BOOL open, UINT templateId, const char* title, UINT helpTopic,
                                           const std::string& initial, CWnd* parent)
    : CFileDialog(open, "hfr", initial.empty() ? nullptr : initial.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                  kFilter, parent),
      title_(title), initial_(initial), helpTopic_(helpTopic) {
  // The dialog structure keeps this pointer, so title_ must stay unchanged while the dialog is
  // open.
  m_ofn.lpstrTitle = title_.c_str();
  m_ofn.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
  m_ofn.hInstance = AfxGetResourceHandle();
  m_ofn.lpTemplateName = MAKEINTRESOURCEA(templateId);
  m_ofn.lpfnHook = &Hook;
  // The hook is a static function; this value is how it gets from the first message to the object.
  m_ofn.lCustData = reinterpret_cast<LPARAM>(this);
}

INT_PTR CRegistrationFileDlg::DoModal() {
  INT_PTR r = CFileDialog::DoModal();
  // Accept normally sets chosen from the hook. This covers an OK that came without it, applying
  // the same default extension.
  if (r == IDOK && chosen.empty()) chosen = keeperdata::WithDefaultExtension(static_cast<LPCSTR>(GetPathName()));
  return r;
}

// The base dialog takes any path. An override that returns false keeps the dialog open.
bool CRegistrationFileDlg::Accept(HWND, const std::string& path) {
  chosen = path;
  return true;
}

UINT_PTR CALLBACK CRegistrationFileDlg::Hook(HWND child, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the object, hence the tests of self in the later cases.
  auto* self = reinterpret_cast<CRegistrationFileDlg*>(GetWindowLongPtrA(child, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      auto* ofn = reinterpret_cast<OPENFILENAMEA*>(lParam);
      self = reinterpret_cast<CRegistrationFileDlg*>(ofn->lCustData);
      SetWindowLongPtrA(child, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
      self->InitTemplate(child);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* n = reinterpret_cast<OFNOTIFYA*>(lParam);
      if (!self || !n) return FALSE;
      if (n->hdr.code == CDN_HELP) {
        ShowContextHelp(self->helpTopic_);
        return TRUE;
      }
      if (n->hdr.code == CDN_FILEOK) {
        const std::string path = keeperdata::WithDefaultExtension(n->pszFile ? n->pszFile : "");
        const bool ok = self->Accept(n->hdr.hwndFrom, path);
        // In a dialog procedure the answer to a notification goes through DWLP_MSGRESULT: nonzero
        // tells the file dialog to stay open, zero lets it close. The TRUE returned only says that
        // the message was handled.
        SetWindowLongPtrA(child, DWLP_MSGRESULT, ok ? 0 : 1);
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      if (!self || HIWORD(wParam) != BN_CLICKED) return FALSE;
      if (LOWORD(wParam) == kHelpButton) {
        ShowContextHelp(self->helpTopic_);
        return TRUE;
      }
      self->TemplateCommand(child, LOWORD(wParam));
      return TRUE;
    case WM_CONTEXTMENU:
      // A right click on a control with a pop-up topic offers its one-item help menu.
      for (const PopupHelp& h : kPopupHelp) {
        // A control absent from this template gives a null handle and is passed over, so one table
        // serves all the templates.
        if (reinterpret_cast<HWND>(wParam) != ::GetDlgItem(child, static_cast<int>(h.control))) continue;
        pel::user::UniqueMenu bar(LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(h.menu)));
        HMENU popup = bar ? GetSubMenu(bar.get(), 0) : nullptr;
        // The casts to short keep the sign: on a monitor left of the primary one, a low word of
        // 0xFFF6 is -10, not 65526.
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // With TPM_RETURNCMD the call returns the chosen item's id, or 0 when the menu is
        // dismissed, so help opens only after a choice.
        if (popup && TrackPopupMenu(popup, TPM_RETURNCMD, at.x, at.y, 0, child, nullptr))
          WinHelpA(child, "boxkeeper.hlp", kHelpContextPopup, h.topic);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

CDBExportDlg::CDBExportDlg(const std::string& initial, CWnd* parent)
    : CRegistrationFileDlg(FALSE, 31031, "登録情報の書き出し", 3068, initial, parent) {}

CDBImportDlg::CDBImportDlg(const std::string& initial, CWnd* parent)
    : CRegistrationFileDlg(TRUE, 31030, "登録情報の取り込み", 3067, initial, parent) {}

CDBImportNewDlg::CDBImportNewDlg(CKVTLDBDoc& doc, CWnd* parent)
    : CRegistrationFileDlg(TRUE, 142, "登録情報から作成", 3065, "", parent), doc_(doc) {
  request.folder = doc.DefaultParentFolder();
  request.language = 0;
}

void CDBImportNewDlg::InitTemplate(HWND child) {
  // Kept so that Accept can read the check box later, when it is handed the file dialog's window
  // and not this child.
  child_ = child;
  ::CheckDlgButton(child, kBuildCheck, request.buildAtExit ? BST_CHECKED : BST_UNCHECKED);
}

// Loads name and language from the file into the request. On failure it shows the message, selects
// the file name for retyping and returns false, leaving the request and lastRead as they were, so
// the same path is read again next time.
bool CDBImportNewDlg::ReadFile(HWND fileDialog, const std::string& path) {
  // Reading again would overwrite what the user set in the detail dialog, so an identical path is
  // accepted as already loaded.
  if (path == lastRead) return true;
  const keeperdata::NameAndLanguage read = keeperdata::ReadNameAndLanguage(path);
  if (!read.result.ok) {
    ShowResourceMessage(static_cast<UINT>(read.result.messageId));
    if (HWND edit = fileDialog ? ::GetDlgItem(fileDialog, edt1) : nullptr) {
      ::SetFocus(edit);
      ::SendMessageA(edit, EM_SETSEL, 0, -1);
    }
    return false;
  }
  lastRead = path;
  request.file = path;
  request.language = read.language;
  request.nameLine = read.line;
  // The test reports names the document already has, so the resulting name can differ from the
  // file's.
  request.name = keeperdata::MakeUsableBoxName(
      read.name, [this](const std::string& name) { return doc_.FindBoxByName(name) != nullptr; });
  // If the file says A and the usable name is B, this holds A; if A could be kept, it is empty.
  request.nameInFile = request.name == read.name ? std::string() : read.name;
  return true;
}

bool CDBImportNewDlg::Accept(HWND fileDialog, const std::string& path) {
  // A file that cannot be read stops here, before chosen is set, and the dialog stays open.
  if (!ReadFile(fileDialog, path)) return false;
  if (child_) request.buildAtExit = ::IsDlgButtonChecked(child_, kBuildCheck) == BST_CHECKED;
  chosen = path;
  return true;
}

// The detail button reads the chosen file and lets the user set name, folder and language
// before the box is made; what the dialog gives replaces the file's name and its rename note.
void CDBImportNewDlg::TemplateCommand(HWND child, UINT id) {
  if (id != kDetailButton) return;
  // The hook's window is a child of the real file dialog, which is the one that answers
  // CDM_GETFILEPATH and owns the name field.
  HWND fileDialog = ::GetParent(child);
  char path[1024] = "";
  ::SendMessageA(fileDialog, CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
  // With no file named yet, the button does nothing.
  if (!path[0]) return;
  if (!ReadFile(fileDialog, path)) return;
  CBoxDetailDlg detail(request.name, request.folder, request.language, DocumentNameTest(doc_),
                       CWnd::FromHandle(fileDialog));
  // Cancel leaves the request as the file gave it, including any rename note.
  if (detail.DoModal() != IDOK) return;
  request.name = detail.name;
  request.folder = detail.folder;
  request.language = detail.language;
  request.nameInFile.clear();
}

// ---- the commands

void RunExportCommand(CKVTLDBDoc& doc) {
  if (!doc.currentBox) return;
  // The box's default file is offered as the starting name; the user may pick another, and
  // dlg.chosen holds the result.
  CDBExportDlg dlg(DefaultFileOf(*doc.currentBox), nullptr);
  if (dlg.DoModal() != IDOK) return;
  ShowOutcome(doc, ExportCurrentBox(doc, dlg.chosen), "登録情報の書き出し");
}

void RunImportCommand(CKVTLDBDoc& doc) {
  if (!doc.currentBox) return;
  CDBImportDlg dlg(DefaultFileOf(*doc.currentBox), nullptr);
  if (dlg.DoModal() != IDOK) return;
  ShowOutcome(doc, ImportIntoCurrentBox(doc, dlg.chosen), "登録情報の取り込み");
}

void RunCreateCommand(CKVTLDBDoc& doc) {
  CDBImportNewDlg dlg(doc, nullptr);
  // After OK the request is complete, since Accept lets the dialog close only once ReadFile has
  // filled in the file, name and language.
  if (dlg.DoModal() != IDOK) return;
  // A box that could not be created has shown the document's message already.
  ShowOutcome(doc, CreateBoxFromFile(doc, dlg.request), "登録情報から作成");
}

void CKVTLDBDoc::OnExportRegistration() { RunExportCommand(*this); }
void CKVTLDBDoc::OnImportRegistration() { RunImportCommand(*this); }
void CKVTLDBDoc::OnFromRegistration() { RunCreateCommand(*this); }

}  // namespace boxkeeper
