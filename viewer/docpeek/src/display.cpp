// The document display: opening a file through vessel, choosing and creating its viewer,
// showing it, the document-set hand-over, the display modes with the text re-show, and the
// highlight settings.
#include <algorithm>
#include <cstring>

#include "callbyname.h"
#include "com/persist.h"
#include "ctrl.h"
#include "docmodel/docmodel.h"
#include "docpeek/docpeekids.h"
#include "site.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"
#include "win32/registry.h"
#include "win32/windows.h"
#include "win32/owned.h"

namespace docpeek {

namespace {

// vessel's path value holds 1023 wide characters with its terminator.
constexpr size_t kMaxPath = 1022;
constexpr char kCannotShow[] = "表示できません。";
constexpr char kNoObjectViewer[] = "このオブジェクトにビューアはありません";
constexpr char kNoViewer[] = "このファイルに対応したビューアはありません。";
constexpr char kViewerFailed[] = "このファイルに対応したビューアがありません";

// A "VII" value whose first word is `key`; freed by the caller.
void* NewKey(uint32_t key) {
  void* v = nullptr;
  if (VesselCreateValue(1, VESSEL_VII, 0, &v) < 0 || !v) return nullptr;
  std::memcpy(v, &key, 4);
  return v;
}

// The copy through memcpy puts no alignment demand on `v`; the caller vouches that four bytes can
// be read at `at`.
uint32_t Word32(const void* v, size_t at) {
  uint32_t w = 0;
  std::memcpy(&w, static_cast<const char*>(v) + at, 4);
  return w;
}

// The view need not end in a terminator, so the text is copied into a string before the API reads
// it. Empty and unparsable text both give nullopt.
std::optional<CLSID> ParseClass(std::u16string_view text) {
  CLSID c{};
  std::u16string z(text);
  if (z.empty() || FAILED(CLSIDFromString(reinterpret_cast<LPCOLESTR>(z.c_str()), &c))) return std::nullopt;
  return c;
}

// A format without the value and a value that is no class string give the same nullopt, so callers
// see one case: no viewer registered. The value is freed after the parse, which keeps no pointer
// into it.
std::optional<CLSID> FileViewerOf(const ConvFileKind& format) {
  void* value = nullptr;
  if (VesselFormatString(&format, "FileViewer", &value) < 0 || !value) return std::nullopt;
  std::optional<CLSID> c = ParseClass(static_cast<const char16_t*>(value));
  VesselFreeValue(value);
  return c;
}

// The braced form takes 38 characters and a terminator, 39 in all, so 40 is enough.
std::string ClassString(const CLSID& c) {
  char16_t text[40] = {};
  StringFromGUID2(c, reinterpret_cast<LPOLESTR>(text), 40);
  return pel::com::Cp932FromWide(text);
}

}  // namespace

// ---- storage

int32_t CDOCPEEKCtrl::OpenStorage(const std::u16string& path) {
  // The control holds at most one storage handle. Closing first also means that a refused path or
  // a failed open leaves `storage_` at VESSEL_NONE.
  CloseStorage();
  // With the terminator, 1022 characters fill the 1023 places; a path of 1023 is refused before
  // vessel sees it.
  if (path.size() > kMaxPath || path.empty()) return xplViewerErrFile;
  VesselHandle h = VESSEL_NONE;
  int32_t r = VesselOpenFile(VESSEL_NONE, 0x10006, reinterpret_cast<const WCHAR*>(path.c_str()), &h);
  if (r >= 0) {
    storage_ = h;
    return 0;
  }
  // The results are negative as signed numbers, while the case labels are unsigned; the cast makes
  // them comparable.
  switch (uint32_t(r)) {
    case 0x80004005u: case 0x80030002u: case 0x800F0007u: case 0x800FF001u:
    case 0x80030003u:  // a missing folder on the way is a missing file as well
      return xplViewerErrNoFile;
    case 0x80030008u: case 0x8007000Eu:
      return xplViewerError;
    default:
      return xplViewerErrFile;
  }
}

// May be called again without harm: the handle is reset after closing, and several error paths
// rely on this.
void CDOCPEEKCtrl::CloseStorage() {
  if (storage_ != VESSEL_NONE) VesselCloseFile(storage_);
  storage_ = VESSEL_NONE;
}

// The document handle is closed before the object is released. Both members are reset, so a second
// call does nothing.
void CDOCPEEKCtrl::ReleaseDocumentObject() {
  if (documentHandle_) DocModelClose(documentHandle_);
  documentHandle_ = 0;
  if (documentObject_) documentObject_->Release();
  documentObject_ = nullptr;
}

// ---- choosing a viewer

void CDOCPEEKCtrl::RecordClass(const CLSID& c) {
  // The held viewer serves again for the same class. `sameClass_` tells CreateViewerOf and
  // CheckInProcServer to answer from the members instead of creating or looking up anything.
  if (c == viewerClass_ && viewer_) {
    sameClass_ = true;
    return;
  }
  if (showMode_) ReleaseViewer();
  sameClass_ = false;
  // A mere check (`showMode_` false) while a viewer is shown must not change the class recorded
  // for that viewer. In show mode, or with nothing shown, the new class is stored.
  if (!(viewerShown_ && !showMode_)) viewerClass_ = c;
}

// A viewer of the class answering `iid` (an own viewer's IViewerObject, a shell viewer's
// IFileViewer) as the viewer kind `kind`; with the same class as the current one, that one.
int CDOCPEEKCtrl::CreateViewerOf(const CLSID& c, REFIID iid, int kind, IUnknown** created) {
  // Nothing is created here, so `*created` keeps the null its caller put there, and success with a
  // null `created` means "keep the present viewer". If the held viewer was made as the other kind,
  // the answer is an error.
  if (sameClass_) {
    chosenViewerPath_ = viewerPath_;
    return kind_ == kind ? kind : xplViewerErrNoViewer;
  }
  IUnknown* v = nullptr;
  if (FAILED(CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&v))) || !v)
    return xplViewerErrNoViewer;
  *created = v;
  return kind;
}

int CDOCPEEKCtrl::CreateOwnViewer(const CLSID& c, IUnknown** created) {
  return CreateViewerOf(c, IID_IViewerObject, xplViewerPL, created);
}

int CDOCPEEKCtrl::CreateQuickViewer(const CLSID& c, IUnknown** created) {
  return CreateViewerOf(c, IID_IFileViewerA, xplViewerQV, created);
}

// The shell viewer opens a window of its own over the control (or where QVLeft .. QVBottom say);
// afterwards the control holds no viewer.
bool CDOCPEEKCtrl::ShowThroughQuickView() {
  // Both interfaces come from the held viewer and are released below on success and failure alike.
  // Each step runs only if the one before it succeeded, with the file loaded before ShowInitialize
  // and Show.
  IFileViewer* fileViewer = nullptr;
  IPersistFile* file = nullptr;
  bool ok = viewer_ && SUCCEEDED(viewer_->QueryInterface(IID_IFileViewerA, reinterpret_cast<void**>(&fileViewer))) &&
            SUCCEEDED(viewer_->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
  ok = ok && SUCCEEDED(file->Load(reinterpret_cast<LPCOLESTR>(filePath_.c_str()), 0x10));
  ok = ok && SUCCEEDED(fileViewer->ShowInitialize(site_->FileViewerSite()));
  if (ok) {
    FVSHOWINFO info{};
    info.cbSize = sizeof info;
    info.hwndOwner = view_;
    info.iShow = 1;
    info.dwFlags = 3;
    info.rect = RECT{qv_[0], qv_[1], qv_[2], qv_[3]};
    // Four zeros mean that no place was given, and the control's own window rectangle is used. A
    // single nonzero value is enough to keep the given one: 0, 0, 640, 480 is taken as it stands.
    if (!qv_[0] && !qv_[1] && !qv_[2] && !qv_[3] && Window()) ::GetWindowRect(Window(), &info.rect);
    // One place is left over; as `info` starts zeroed, it ends the copied name.
    const size_t n = std::min(filePath_.size(), std::size(info.strNewFile) - 1);
    std::copy(filePath_.begin(), filePath_.begin() + std::ptrdiff_t(n), info.strNewFile);
    ok = SUCCEEDED(fileViewer->Show(&info));
  }
  if (file) file->Release();
  if (fileViewer) fileViewer->Release();
  // The window lives on its own; the control keeps only what it was asked to show.
  std::u16string viewerPath = viewerPath_, filePath = filePath_, fileType = fileType_;
  ReleaseViewer();
  // Put back from the copies, so the three members survive whatever ReleaseViewer does to them.
  viewerPath_ = viewerPath, filePath_ = filePath, fileType_ = fileType;
  return ok;
}

// Finds the path of the class's in-process server in the registry and returns 0 or a negative
// error. The choosing methods use it as a last test: a viewer that was created but has no such
// entry is given up again.
int CDOCPEEKCtrl::CheckInProcServer(const CLSID& c, std::u16string* path) {
  if (sameClass_) {
    *path = viewerPath_;
    return 0;
  }
  std::string key("CLSID\\");
  key.append(ClassString(c)).append("\\InProcServer32");
  pel::win32::UniqueKey k;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, k.put()) != ERROR_SUCCESS) return xplViewerErrNoViewer;
  // The first query asks for the type and size alone; the second fills a buffer of that size.
  DWORD type = 0, size = 0;
  LONG r = RegQueryValueExA(k.get(), nullptr, nullptr, &type, nullptr, &size);
  std::string value(size, '\0');
  if (r == ERROR_SUCCESS && size)
    r = RegQueryValueExA(k.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
  k.reset();
  if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ))
    return xplViewerErrNoViewer;
  // The registry size may count terminators, and a REG_MULTI_SZ value holds several strings.
  // Cutting at the first zero leaves the first string: "a.dll" stored with its terminator has size
  // 6 and becomes 5 characters.
  value.resize(strnlen(value.c_str(), value.size()));
  if (type == REG_EXPAND_SZ) {
    char expanded[2048];
    DWORD n = ExpandEnvironmentStringsA(value.c_str(), expanded, sizeof expanded);
    // The returned length counts the terminator. On failure, or when the result needs more than
    // 2048 bytes, the unexpanded text stays.
    if (n && n <= sizeof expanded) value = expanded;
  }
  *path = pel::cp932::ToUtf16(value).value_or(std::u16string());
  return 0;
}

// Picks the viewer registered for plain text by asking vessel about a hand-made format. It needs
// no open storage, so MakeTextViewerCurrent can use it for a document set as well as ChooseViewer
// for a file.
int CDOCPEEKCtrl::ChooseTextViewer(bool allowQuickView, IUnknown** created) {
  ConvFileKind text{};
  text.kind = 32;
  // Four letters and the terminator, ten bytes in all.
  std::memcpy(text.name, u"Text", 5 * sizeof(char16_t));
  std::optional<CLSID> c = FileViewerOf(text);
  if (!c) return xplViewerErrNoViewer;
  RecordClass(*c);
  int kind = CreateOwnViewer(*c, created);
  if (kind < 0 && allowQuickView) kind = CreateQuickViewer(*c, created);
  if (kind < 0) return kind;
  // A negative return hands no object to the caller, so the reference is released and the pointer
  // cleared here.
  if (int r = CheckInProcServer(*c, &chosenViewerPath_); r < 0) {
    if (*created) (*created)->Release();
    *created = nullptr;
    return r;
  }
  return kind;
}

// Works on the open `storage_` and returns a viewer kind or a negative error. The order is: does
// the file exist, what is its format and extension, may it be read, which viewer is registered. On
// success `created` is a reference the caller must release, or null when the present viewer is
// reused. The path and the type are left in `chosenViewerPath_` and `chosenFileType_`, so the
// members describing the shown file stay untouched until the caller accepts the choice.
int CDOCPEEKCtrl::ChooseViewer(IUnknown** created) {
  *created = nullptr;
  void* key = NewKey(VESSEL_KEY_SIZE);
  if (!key) return xplViewerError;
  void* info = nullptr;
  uint32_t n = 0;
  int32_t r = VesselGetProperty(storage_, 0, key, &info, &n);
  VesselFreeValue(key);
  // A failed query or a missing value does not count as absent; the choice then goes on to format
  // detection.
  const bool absent = r >= 0 && info && Word32(info, 12) == 1;
  VesselFreeValue(info);
  if (absent) return xplViewerErrNoFile;

  void* request = NewKey(VESSEL_KEY_FORMAT);
  if (!request) return xplViewerError;
  const uint32_t twelve = 12, all = 0xFFFFFFFFu, zero = 0;
  std::memcpy(static_cast<char*>(request) + 8, &zero, 4);
  std::memcpy(static_cast<char*>(request) + 72, &twelve, 4);
  std::memcpy(static_cast<char*>(request) + 76, &all, 4);
  ConvFileKind* format = nullptr;
  r = VesselDetectFormat(storage_, 0, request, &format, 0);
  VesselFreeValue(request);
  void* extKey = NewKey(VESSEL_KEY_EXTENSION);
  void* ext = nullptr;
  int32_t re = extKey ? VesselGetProperty(storage_, 0, extKey, &ext, &n) : VESSEL_E_MEMORY;
  VesselFreeValue(extKey);
  // Format and extension are both needed, and a format of kind 0 counts as unknown. Either value
  // may have arrived alone, so both are freed.
  if (r < 0 || !format || re < 0 || !ext || format->kind == 0) {
    VesselFreeValue(format);
    VesselFreeValue(ext);
    return xplViewerError;
  }
  chosenFileType_ = static_cast<const char16_t*>(ext);
  // "txt" becomes ".txt", the form in which the extension is appended to the QuickView key below.
  chosenFileType_.insert(chosenFileType_.begin(), u'.');
  VesselFreeValue(ext);
  // Copied so that vessel's value can be freed at once; `name` below views the copy, which lives
  // to the end of the method.
  const ConvFileKind f = *format;
  VesselFreeValue(format);
  const std::u16string_view name(f.name);
  const bool textClass = (f.kind & 0x20) && name == u"Text";

  wordProcessor_ = name == u"PL Scrivlet" && f.major == 3;
  // These files skip the check here, because ShowThroughOwnViewer hands their password to the view
  // library, which reports a wrong one itself. A check without showing asks for no password
  // either.
  if (!wordProcessor_ && showMode_) {
    int32_t answer = 0;
    // Without a password the question is whether the file needs one; with a password, whether it
    // fits. In both cases the answer 1 ends in xplViewerErrPasswd.
    if (savedPassword_.empty()) {
      if (VesselCheckAccess(storage_, 1, nullptr, &answer) < 0) return xplViewerError;
      if (answer == 1) return xplViewerErrPasswd;
    } else {
      if (VesselCheckAccess(storage_, 2, reinterpret_cast<const WCHAR*>(savedPassword_.c_str()), &answer) < 0)
        return xplViewerError;
      if (answer == 1) return xplViewerErrPasswd;
      void* pk = NewKey(VESSEL_KEY_PASSWORD);
      // The size is in bytes and includes the terminator: a password of three characters is passed
      // as 8.
      int32_t sr = pk ? VesselSetProperty(storage_, 0, pk, savedPassword_.c_str(),
                                          uint32_t((savedPassword_.size() + 1) * sizeof(char16_t)))
                      : VESSEL_E_MEMORY;
      VesselFreeValue(pk);
      if (sr < 0) return xplViewerError;
    }
  }
  if (!(f.kind & 1)) {
    // A class registered for the format is final: if it cannot be created, its error is returned
    // and neither Quick View nor the text viewer is tried.
    if (std::optional<CLSID> own = FileViewerOf(f)) {
      RecordClass(*own);
      int kind = CreateOwnViewer(*own, created);
      if (kind >= 0 && CheckInProcServer(*own, &chosenViewerPath_) < 0) {
        if (*created) (*created)->Release();
        *created = nullptr;
        return xplViewerErrNoViewer;
      }
      return kind;
    }
  }
  // Plain text goes straight to the text viewer unless Quick View is switched on. Other formats
  // look here even when it is off, because the registered class may also work as an own viewer.
  if (useQuickView_ || !textClass) {
    // The registration of the extension's Quick View viewer.
    std::string qv("QuickView\\");
    qv.append(pel::cp932::FromUtf16(chosenFileType_).value_or(std::string()));
    pel::win32::UniqueKey k;
    char sub[40] = {};
    bool registered = false;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, qv.c_str(), 0, KEY_READ, k.put()) == ERROR_SUCCESS) {
      DWORD len = sizeof sub;
      // Only the first subkey is read, and its name is taken as the class. The buffer fits the 38
      // characters of a class string; a longer name makes the call fail and counts as not
      // registered.
      registered = RegEnumKeyExA(k.get(), 0, sub, &len, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
      k.reset();
    }
    std::optional<CLSID> c = registered ? ParseClass(pel::cp932::ToUtf16(sub).value_or(u"")) : std::nullopt;
    if (c) {
      RecordClass(*c);
      // The class is tried as an own viewer first and as a shell viewer second, the latter only
      // with Quick View on. After a failed try the reference is dropped, so the next one starts
      // with a null pointer.
      int kind = CreateOwnViewer(*c, created);
      if (kind >= 0 && CheckInProcServer(*c, &chosenViewerPath_) >= 0) return kind;
      if (*created) (*created)->Release();
      *created = nullptr;
      if (useQuickView_) {
        kind = CreateQuickViewer(*c, created);
        if (kind >= 0 && CheckInProcServer(*c, &chosenViewerPath_) >= 0) return kind;
        if (*created) (*created)->Release();
        *created = nullptr;
      }
      if (textClass) return ChooseTextViewer(false, created);
      // RecordClass has already stored this class; it is cleared so that the control does not name
      // a viewer it could not get.
      if (showMode_) viewerClass_ = CLSID{};
      return xplViewerErrNoViewer;
    }
    return textClass ? ChooseTextViewer(false, created) : xplViewerErrNoViewer;
  }
  return ChooseTextViewer(false, created);
}

// ---- showing

bool CDOCPEEKCtrl::ShowThroughOwnViewer(bool* passwordFailed) {
  *passwordFailed = false;
  // Shows the file in the attached viewer, either through the word processor's library or by
  // loading a document object from the storage. Whichever way it ends, the document object and the
  // storage are let go below.
  bool ok = InitialiseViewer();
  if (ok && wordProcessor_) {
    // The word processor's view library is not available on this system.
    HMODULE lib = LoadLibraryA("wpviewkit.DLL");
    using ShowFn = int32_t (*)(IUnknown*, int32_t, const char16_t*);
    auto fn = lib ? reinterpret_cast<ShowFn>(GetProcAddress(lib, "ShowScrivletV3")) : nullptr;
    int32_t r = fn ? fn(viewer_, storage_, savedPassword_.c_str()) : -1;
    // -2 reports a refused password and -1 other failures; a library or function that is missing
    // also gives -1.
    if (r == -2) *passwordFailed = true;
    ok = fn && r != -1 && r != -2;
    if (lib && !FreeLibrary(lib)) ok = false;
  } else if (ok) {
    CLSID docClass{};
    IPlDocument* doc = nullptr;
    ok = SUCCEEDED(CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(u"PL.Document.1"), &docClass)) &&
         SUCCEEDED(CoCreateInstance(docClass, nullptr, CLSCTX_INPROC_SERVER, IID_IPlDocument,
                                    reinterpret_cast<void**>(&doc))) &&
         doc;
    if (ok) {
      // Stored in the member at once, so that ReleaseDocumentObject below releases it even if
      // loading fails.
      documentObject_ = doc;
      ok = doc->DocumentHandle() != 0 && DocModelLoad(doc->DocumentHandle(), storage_) != 0;
    }
    if (ok) {
      // The viewer gets the highlight settings and the document set before the file, so they are
      // in place when it loads.
      PushHighlightSettings();
      if (highlight_)
        highlight_->AttachDocumentSet(documentSet_);
      else if (highlightLite_)
        highlightLite_->AttachDocumentSet(documentSet_);
      std::u16string password = savedPassword_;
      // The viewer is first asked to open the file by its path; if it fails, it is given the
      // document already loaded from the storage.
      ok = SUCCEEDED(viewerObject_->LoadFile(reinterpret_cast<LPCOLESTR>(filePath_.c_str()),
                                             reinterpret_cast<LPCOLESTR>(password.c_str()))) ||
           SUCCEEDED(viewerObject_->SetDocument(doc));
    }
  }
  ReleaseDocumentObject();
  CloseStorage();
  // Forgetting the class keeps RecordClass from taking the failed viewer for a reusable one when
  // the same class comes up next.
  if (!ok) viewerClass_ = CLSID{};
  return ok;
}

void CDOCPEEKCtrl::SetStatus(const char* text) {
  status_ = text;
  if (view_) InvalidateRect(view_, nullptr, TRUE);
}

void CDOCPEEKCtrl::RepaintView() {
  if (view_) {
    InvalidateRect(view_, nullptr, TRUE);
    UpdateWindow(view_);
  } else if (Window()) {
    InvalidateRect(Window(), nullptr, TRUE);
  }
}

// Opens the saved request, chooses and shows its viewer. `reshow`: the return to a file after a
// text re-show, which neither starts nor ends one.
int32_t CDOCPEEKCtrl::ShowSaved(bool reshow) {
  int32_t result = 0;
  std::u16string type;
  try {
    if (!storageReady_) {
      SetStatus(kCannotShow);
      result = xplViewerError;
    } else if (int32_t open = OpenStorage(savedPath_); open < 0) {
      ReleaseViewer();
      SetStatus(kCannotShow);
      result = open;
    } else {
      IUnknown* created = nullptr;
      chosenFileType_.clear();
      int kind = ChooseViewer(&created);
      type = chosenFileType_;
      // `created` is null when the present viewer is reused, and then nothing is attached. The
      // class was stored by RecordClass during the choice.
      if (created) {
        AttachViewer(created, viewerClass_, kind);
        created->Release();
      }
      if (kind >= 0) kind_ = kind;
      // Asked after the attach, so it describes the newly chosen viewer and not the one before.
      const bool highlightable = highlight_ || highlightLite_;
      if (!reshow && displayMode_ != 0 && kind == xplViewerPL && !highlightable) {
        // The file's viewer cannot highlight: its document set is shown by the text viewer.
        viewerPath_ = chosenViewerPath_;
        filePath_ = savedPath_;
        CloseStorage();
        if (!StartTextReshow()) {
          ReleaseViewer();
          SetStatus(kViewerFailed);
          result = xplViewerError;
        }
      } else if (!reshow && textReshow_ && displayMode_ != 0 && documentSet_ && kind == xplViewerPL) {
        // The text re-show ends with a viewer that highlights: it takes the document set in the
        // current mode, as the text viewer had it.
        textReshow_ = false;
        viewerPath_ = chosenViewerPath_;
        filePath_ = savedPath_;
        fileType_ = type;
        status_.clear();
        if (InitialiseViewer()) {
          ApplyDisplayMode();
          viewerShown_ = true;
        }
        CloseStorage();
        ReleaseDocumentObject();
        fileShown_ = true;
      } else {
        if (!reshow) textReshow_ = false;
        if (kind == xplViewerQV && useQuickView_) {
          // The shell viewer opens the file itself: the storage library lets go of it first.
          CloseStorage();
          status_.clear();
          viewerPath_ = chosenViewerPath_;
          filePath_ = savedPath_;
          fileType_ = type;
          if (!ShowThroughQuickView()) {
            result = xplViewerError;
            ReleaseViewer();
            SetStatus(kViewerFailed);
          }
          viewerShown_ = true;
          fileShown_ = true;
        } else if (kind == xplViewerPL) {
          status_.clear();
          viewerPath_ = chosenViewerPath_;
          filePath_ = savedPath_;
          fileType_ = type;
          bool passwordFailed = false;
          if (!ShowThroughOwnViewer(&passwordFailed)) {
            // The caller can tell a wrong password from other failures by the result, while the
            // status text is the same for both.
            result = passwordFailed ? xplViewerErrPasswd : xplViewerError;
            ReleaseViewer();
            SetStatus(kViewerFailed);
          } else {
            viewerShown_ = true;
            fileShown_ = true;
          }
        } else {
          SetStatus(kind == xplViewerErrNoFile ? kNoObjectViewer : kNoViewer);
          CloseStorage();
          viewerClass_ = CLSID{};
          ReleaseViewer();
          result = kind < 0 ? kind : 0;
          // Set although no viewer was found, so that SetDisplayMode(0) in mode 0 tries the file
          // again.
          fileShown_ = true;
        }
      }
    }
  } catch (...) {
    // Storage, viewer and document object are dropped before the exception goes on, so the next
    // request starts from an empty state.
    CloseStorage();
    viewerShown_ = false;
    ReleaseViewer();
    ReleaseDocumentObject();
    throw;
  }
  currentCount_ = requestedCount_;
  palette_.RefreshTerms();
  if (result < 0) {
    RepaintView();
    return result;
  }
  fileType_ = type;
  if (view_) InvalidateRect(view_, nullptr, TRUE);
  return 0;
}

// Stores the request in members and leaves the work to ShowSaved, because SetDisplayMode later
// replays the same path and password. A missing password becomes an empty one, which makes
// ChooseViewer ask whether the file needs one.
int32_t CDOCPEEKCtrl::ShowFile(std::u16string path, std::optional<std::u16string> password) {
  captionEnabled_ = false;
  showMode_ = true;
  palette_.ResetHighlightPosition();
  fromFile_ = true;
  fileShown_ = false;
  fromSet_ = false;
  savedPath_ = std::move(path);
  savedPassword_ = password.value_or(std::u16string());
  return ShowSaved(false);
}

// Finds out which kind of viewer a file would get without showing it. With `showMode_` false,
// RecordClass leaves a present viewer in place and ChooseViewer skips the password check. Each
// failure comes back as xplViewerNone.
int32_t CDOCPEEKCtrl::CheckFile(std::u16string path) {
  showMode_ = false;
  if (!storageReady_) return xplViewerNone;
  int kind = 0;
  IUnknown* created = nullptr;
  try {
    if (OpenStorage(path) < 0) return xplViewerNone;
    kind = ChooseViewer(&created);
    CloseStorage();
  } catch (...) {
    CloseStorage();
    ReleaseViewer();
    ReleaseDocumentObject();
    throw;
  }
  if (kind < 0) {
    if (created) created->Release();
    return xplViewerNone;
  }
  if (!sameClass_) {
    // A control without a viewer keeps the one just made; otherwise the new object is released and
    // the present viewer stays.
    if (!viewer_ && created) {
      const CLSID c = viewerClass_;
      AttachViewer(created, c, kind);
      viewerPath_ = chosenViewerPath_;
    }
    if (created) created->Release();
  }
  return kind;
}

bool CDOCPEEKCtrl::ShowFromDatabase(IDispatch* set) {
  fromFile_ = false;
  fileShown_ = false;
  fromSet_ = true;
  palette_.ResetHighlightPosition();
  if (!set) return false;
  textReshow_ = false;
  captionEnabled_ = false;
  showMode_ = true;
  // A viewer that can already highlight is kept; otherwise the text viewer takes its place, as a
  // document set has no file from which to choose one.
  if (!highlight_ && !highlightLite_ && !MakeTextViewerCurrent()) {
    SetStatus(kViewerFailed);
    RepaintView();
    return false;
  }
  PushHighlightSettings();
  HRESULT hr = highlight_ ? highlight_->ShowDocumentSet(set) : highlightLite_ ? highlightLite_->ShowDocumentSet(set) : S_OK;
  if (FAILED(hr)) {
    ReleaseViewer();
    return false;
  }
  if (currentCount_ >= 2 && highlight_) highlight_->SetSummaryCount(currentCount_);
  status_.clear();
  viewerShown_ = true;
  // Handed over only after the viewer has accepted the set, so a failed show leaves the former set
  // in `documentSet_`.
  HandOverDocumentSet(set);
  currentCount_ = requestedCount_;
  palette_.RefreshTerms();
  RepaintView();
  return true;
}

void CDOCPEEKCtrl::HandOverDocumentSet(IDispatch* set) {
  IDispatch* old = documentSet_;
  // The new set gets its reference before the old one loses its own. If both are the same object,
  // a count of 1 goes to 2 and back to 1, never touching 0.
  documentSet_ = set;
  bool session = false;
  if (set) {
    std::optional<std::u16string> progId = GetProgIdOf(set);
    session = progId && (*progId == u"PL.Vix.RunSession.1" || *progId == u"PL.VixA.RunSession.1");
    // The control keeps exactly one reference to the current set, whatever its kind.
    set->AddRef();
  }
  try {
    if (set) CallMemberTolerant(set, "AddRef");
    if (old) CallMemberTolerant(old, "ReleaseAll");
  } catch (...) {
    if (old && old != set) old->Release();
    throw;
  }
  (void)session;
  if (old) old->Release();
}

// ---- display modes

bool CDOCPEEKCtrl::MakeTextViewerCurrent() {
  // Makes the text viewer the current one and initialises it, or leaves the control without a
  // viewer. `created` may be null on success, hence the test of `viewer_` before going on.
  IUnknown* created = nullptr;
  int kind = ChooseTextViewer(false, &created);
  if (created) {
    AttachViewer(created, viewerClass_, kind);
    created->Release();
  }
  if (kind == xplViewerPL && viewer_) {
    kind_ = xplViewerPL;
    viewerPath_ = chosenViewerPath_;
    if (InitialiseViewer()) return true;
  }
  ReleaseViewer();
  return false;
}

bool CDOCPEEKCtrl::StartTextReshow() {
  // Taken before ReleaseViewer, while the members still describe the file's viewer.
  saved_ = SavedView{viewerPath_, filePath_, fileType_, kind_, caps_};
  showMode_ = true;
  ReleaseViewer();
  if (!MakeTextViewerCurrent()) return false;
  textReshow_ = true;
  HRESULT hr = S_OK;
  // Without a document set there is nothing to show yet, and the re-show still counts as started.
  if (documentSet_) hr = highlight_ ? highlight_->ShowDocumentSet(documentSet_) : S_OK;
  if (FAILED(hr)) {
    textReshow_ = false;
    ReleaseViewer();
    return false;
  }
  viewerShown_ = true;
  return true;
}

// Mode 0 goes back to the file; a higher mode needs a viewer that highlights and brings in the
// text viewer if the present one cannot. Returns false when nothing changes, as with 1 to 1.
bool CDOCPEEKCtrl::SetDisplayMode(int32_t mode) {
  const int32_t old = displayMode_;
  try {
    bool started = false, reshown = false;
    if (viewer_ && mode > 0 && !highlight_ && !highlightLite_) {
      // Set before the re-show starts, so that a settings push on the way carries the new mode.
      displayMode_ = mode;
      started = StartTextReshow();
    }
    const bool leaveReshow = textReshow_ && mode == 0;
    if (leaveReshow) {
      ReleaseViewer();
      textReshow_ = false;
    }
    // Leaving a re-show always reloads the file. Otherwise mode 0 reloads only if no set is shown:
    // from 0 to 0 when `fileShown_` is set, from 2 to 0 when the request came from a file.
    if (leaveReshow || (mode == 0 && (old == 0 ? fileShown_ : fromFile_) && !fromSet_)) {
      displayMode_ = 0;
      captionEnabled_ = false;
      showMode_ = true;
      ShowSaved(true);
      reshown = true;
      SetDirty();
    }
    if (!started && !reshown && mode == old) return false;
    palette_.ResetHighlightPosition();
    displayMode_ = mode;
    SetDirty();
    // A reloaded file was set up by ShowSaved, so the mode is not applied a second time.
    const bool ok = reshown || ApplyDisplayMode();
    palette_.Rebuild();
    return ok;
  } catch (...) {
    displayMode_ = old;
    throw;
  }
}

// Sends the settings to the viewer and redraws it. If the redraw gives anything but S_OK, S_FALSE
// included, the document set is shown anew. Without a highlighting viewer this succeeds with
// nothing to send.
bool CDOCPEEKCtrl::ApplyDisplayMode() {
  bool ok = true;
  if (highlight_ || highlightLite_) {
    PushHighlightSettings();
    HRESULT hr = viewerObject_ ? viewerObject_->Redraw() : E_FAIL;
    if (hr != S_OK && documentSet_)
      hr = highlight_ ? highlight_->ShowDocumentSet(documentSet_) : highlightLite_->ShowDocumentSet(documentSet_);
    ok = hr == S_OK;
  }
  if (ok) {
    currentCount_ = requestedCount_;
    palette_.RefreshTerms();
  }
  return ok;
}

// Passes the highlight members to the viewer; it draws nothing itself, so callers follow it with a
// redraw, a load or a show. The lite interface takes just the colour and the mode.
void CDOCPEEKCtrl::PushHighlightSettings() {
  if (highlight_) {
    framekit::FontSetting setting = highlightFont_.Setting();
    FONTDESC fd = framekit::DescOf(setting);
    highlight_->SetHighlightColor(Translate(highlightTextColor_));
    highlight_->SetHighlightFont(&fd, nullptr);
    // In ratio mode the count is passed as -1 and the ratio below applies; otherwise a
    // `currentCount_` of 3 is passed as 3.
    highlight_->SetSummaryCount(ratioMode_ ? -1 : currentCount_);
    highlight_->SetSummaryRatio(summaryRatio_);
    highlight_->SetDisplayMode(displayMode_);
  } else if (highlightLite_) {
    highlightLite_->SetHighlightColor(Translate(highlightTextColor_));
    highlightLite_->SetDisplayMode(displayMode_);
  }
}

void CDOCPEEKCtrl::RefreshAfterSetting(bool refreshTerms) {
  // The order matters: `viewerObject_` is used only once OwnViewerCurrent has said yes.
  if (!OwnViewerCurrent() || viewerObject_->Redraw() != S_OK) return;
  if (refreshTerms && palette_.Exists()) {
    currentCount_ = requestedCount_;
    palette_.RefreshTerms();
  }
}

}  // namespace docpeek
