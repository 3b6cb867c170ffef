/*
 * Creates, takes over, renames and deletes box folders, and keeps the data-path list, the web path
 * in the registry and the preference file in step with them. A CBoxFolder works out its paths
 * first, then sets a bit in `done` after a step that can be undone; its destructor undoes what the
 * bits still name. The document operations at the end therefore clear `done` once the box is
 * saved, which makes the work final. The first failure is turned into a message id, kept in the
 * folder object and handed to the document as its pending message.
 */
#include "boxmodel/folders.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "boxregistry/boxregistry.h"
#include "boxsundry/boxsundry.h"
#include "boxmodel/model.h"
#include "boxmodel/settings.h"
#include "win32/lasterror.h"
#include "win32/filesystem.h"
#include "win32/owned.h"

using pel::win32::UniqueHandle;
using pel::win32::UniqueKey;

namespace boxmodel {
namespace {

constexpr char kPrefName[] = "Lwspref";
constexpr char kDefaultSearchFolder[] = "C:\\VORN\\LWHF";

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string LastComponent(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  std::string parent = ParentOf(p);
  if (parent == p) return "";
  size_t from = parent.size();
  while (from < p.size() && (p[from] == '\\' || p[from] == '/')) ++from;
  return p.substr(from);
}

// The data-path line's form of a value: "/" separators, a trail byte 0x5C doubled.
std::string LineForm(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A two-byte character is copied as a pair, so that a trail byte 0x5C is not taken for a
    // separator and turned into "/": the bytes 95 5C come out as 95 5C 5C. A lead byte that ends
    // the text has no partner and is copied alone.
    if (IsLeadByte(c) && i + 1 < text.size()) {
      out += text[i];
      out += text[++i];
      if (text[i] == '\\') out += '\\';
      continue;
    }
    out += c == '\\' ? '/' : text[i];
  }
  return out;
}

bool IsDataPathLine(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  // Asks for nine bytes after the blanks, so that the byte behind the name can be read below. That
  // byte must be a blank, a tab or "=", which keeps a longer name such as DataPathX from matching.
  if (line.size() < i + 9 || strncasecmp(line.c_str() + i, "DataPath", 8) != 0) return false;
  char next = line[i + 8];
  return next == ' ' || next == '\t' || next == '=';
}

std::string ReadWhole(const std::string& path, bool* ok) {
  auto data = pel::win32::fs::ReadWholeFile(path);
  *ok = data.has_value();
  return data ? *data : "";
}

std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> out;
  size_t at = 0;
  // Empty entries are kept: "a;;b" gives three, and an empty list gives one empty entry.
  while (at <= list.size()) {
    size_t semi = list.find(';', at);
    out.push_back(list.substr(at, semi == std::string::npos ? std::string::npos : semi - at));
    if (semi == std::string::npos) break;
    at = semi + 1;
  }
  return out;
}

std::string ReadList(int language) {
  std::vector<char> buf(65536, '\0');
  DWORD n = PlLWSL_ReadDataPathList(buf.data(), language, static_cast<DWORD>(buf.size()));
  return n ? std::string(buf.data()) : std::string();
}

}  // namespace

std::string FilledTemplate(const std::string& text, const std::string& value) {
  std::string out;
  out.reserve(text.size() + value.size() + 16);
  bool replaced = false;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    // The line's end takes in its line feed, so the other lines are copied byte for byte, and a
    // last line without one is still handled.
    const size_t end = nl == std::string::npos ? text.size() : nl + 1;
    if (!replaced && IsDataPathLine(text.substr(at, end - at))) {
      // The new line keeps the ending of the line it replaces; a last line without an ending gets
      // a plain line feed. A text without a DataPath line comes back unchanged.
      const bool crlf = end - at >= 2 && text.compare(end - 2, 2, "\r\n") == 0;
      out += "DataPath\t= " + value + (crlf ? "\r\n" : "\n");
      replaced = true;
    } else {
      out.append(text, at, end - at);
    }
    at = end;
  }
  return out;
}

// The cause is looked up from the most to the least exact: the code 3308, a negative library code,
// the system error, and last the kind of step that failed. A result of 0 comes from an unlisted
// library code, and Fail replaces it with 3304.
UINT MessageForFailure(int kind, long code, DWORD e) {
  if (code == 3308) return 3308;
  if (code < 0) {
    switch (code) {
      case -254: case -253: return 3302;
      case -252: return 3303;
      case -251: return 3305;
      case -249: return 3296;
      case -248: return 3306;
    }
    return 0;
  }
  // These ranges go before the single errors. ERROR_CANTWRITE, 1013, which MakeWebFolder reports,
  // ends here as 3322.
  if ((e >= 600 && e <= 750) || (e >= 999 && e <= 10101)) return 3322;
  switch (e) {
    case 8: case 14: case 0x80030008u: case 0x8007000Eu: return 3296;
    case 2: case 18: case 0x80030002u: return 3320;
    case 3: case 123: case 161: case 183: case 267: case 0x800300FCu: return 3301;
    case 5: case 32: case 33: case 167: case 0x80030106u: case 0x80070005u:
      // The same error reads differently by step: 5 gives 3309 when a file was being created, 3311
      // when a file or folder was being deleted and 3297 when a file was being copied.
      return kind == kFileCreation ? 3309 : kind == kFolderCreation ? 3310
             : kind == kFileDeletion || kind == kFolderDeletion ? 3311 : 3297;
    case 15: return 3299;
    case 19: return 3298;
    case 21: return 3307;
    case 65: return 3329;
    case 112: case 0x80030070u: return 3300;
    case 206: return 3321;
  }
  // Reached when the error has no entry above, for instance 0: a file copy then gives 3325, while
  // a kind without its own case, such as kDataPathList, gives 3304.
  switch (kind) {
    case kFileCreation: return 3323;
    case kFileOpen: return 3324;
    case kFileCopy: return 3325;
    case kFileDeletion: return 3326;
    case kFolderCreation: return 3327;
    case kFolderDeletion: return 3328;
  }
  return 3304;
}

bool RemoveTreeWithin(const std::string& path, const std::string& within, TreeFailure* failure) {
  namespace fs = pel::win32::fs;
  // Every entry is tried; the first failure is the one told.
  fs::TreeRules rules;
  // One entry that cannot be removed does not keep the rest of the tree from being tried.
  rules.stopAtFailure = false;
  fs::TreeFailure f;
  if (fs::RemoveTree(path, within, rules, &f)) return true;
  int kind = kFolderDeletion;
  switch (f.step) {
    case fs::TreeStep::Listing: kind = kFolderListing; break;
    case fs::TreeStep::FileDeletion: kind = kFileDeletion; break;
    default: break;
  }
  // A kind of 0 or more means the caller's record already holds a failure. RemoveOld and
  // RemoveTrees pass one record to two calls and so report the earlier failure.
  if (failure && failure->kind < 0) *failure = {kind, f.error};
  return false;
}

// ---- CBoxFolder

CBoxFolder::CBoxFolder(int lang, const std::string& p, const std::string& n) : language(lang), parent(p), name(n) {
  Compute();
}

// Compute runs first through the other constructor, then the data root and box folder are set
// again from the real path, since an existing data root need not be called JDATA or EDATA. From
// C:\VORN\JDATA\BOX come the parent C:\VORN, the name BOX and the web folder C:\VORN\HFWEB\BOX.
CBoxFolder::CBoxFolder(const std::string& folder, int lang)
    : CBoxFolder(lang, ParentOf(ParentOf(folder)), LastComponent(folder)) {
  dataRoot = ParentOf(folder);
  boxFolder = folder;
}

// Each early return in the operations relies on this. An operation that is to last must set `done`
// to 0 before the object goes out of scope.
CBoxFolder::~CBoxFolder() {
  if (done) Abandon();
}

void CBoxFolder::Compute() {
  dataRoot = JoinPath(parent, language == 1 ? "JDATA" : "EDATA");
  boxFolder = JoinPath(dataRoot, name);
  webFolder = JoinPath(JoinPath(parent, "HFWEB"), name);
}

void CBoxFolder::Fail(int kind, long code, DWORD error) {
  // Later failures are mostly consequences, so the first message stays.
  if (message) return;
  message = MessageForFailure(kind, code, error);
  if (!message) message = 3304;  // a failure is never silent
}

bool CBoxFolder::MakeBoxFolder() {
  // A folder that is already there is taken over unless it holds a database. It gets no bit in
  // `done`, so the undo will not remove a folder that was there before.
  if (Exists(boxFolder)) {
    if (Exists(JoinPath(boxFolder, "source.dbi"))) {
      Fail(kFolderCreation, 3308, 0);
      return false;
    }
    return true;
  }
  if (!IsFolder(dataRoot)) {
    if (!CreateDirectoryA(dataRoot.c_str(), nullptr)) {
      Fail(kFolderCreation, 0, GetLastError());
      return false;
    }
    done |= kDataRootMade;
  }
  if (!CreateDirectoryA(boxFolder.c_str(), nullptr)) {
    Fail(kFolderCreation, 0, GetLastError());
    return false;
  }
  done |= kBoxFolderMade;
  return true;
}

bool CBoxFolder::RegisterDataRoot() {
  // The library answers in a WORD whose failures are negative shorts. The cast below brings the
  // sign back: 0xFF02 becomes -254, which MessageForFailure turns into 3302; without it the value
  // would be read as a positive code.
  WORD r = CanAddDataPath(dataRoot.c_str(), language);
  if (r == 0) r = AddDataPath(dataRoot.c_str(), language);
  if (r != 0) {
    Fail(kDataPathLibrary, static_cast<short>(r), 0);
    return false;
  }
  done |= kLibraryAdded;
  const std::string list = ReadList(language);
  bool listed = false;
  // Entries are compared byte for byte, so another spelling of the same folder counts as not
  // listed.
  for (const std::string& entry : SplitList(list)) listed = listed || entry == dataRoot;
  if (listed) return true;
  const std::string next = list.empty() ? dataRoot : list + ";" + dataRoot;
  if (LONG e = PlLWSL_StoreDataPathList(next.c_str(), language)) {
    Fail(kDataPathList, 0, static_cast<DWORD>(e));
    return false;
  }
  done |= kListAppended;
  // Reached only when the root was just added to the list; a root listed before returns above and
  // keeps its own stdfscan.def.
  char def[MAX_PATH + 1] = {};
  if (PlLWSL_ReadPrefDefaultDataPath(def, language) != 0 || !def[0]) {
    Fail(kDefaultDataPath, 0, GetLastError());
    return false;
  }
  const std::string from = JoinPath(def, "stdfscan.def"), to = JoinPath(dataRoot, "stdfscan.def");
  if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) {
    Fail(kFileCopy, 0, GetLastError());
    return false;
  }
  done |= kFieldFileCopied;
  return true;
}

bool CBoxFolder::WritePreferenceFile(const std::string& folder) {
  std::string search;
  if (!ReadSetupFolder("Lwhf", &search) || search.empty()) search = kDefaultSearchFolder;
  const std::string tpl = JoinPath(search, language == 1 ? "Hfprefj.tpl" : "Hfprefe.tpl");
  char def[MAX_PATH + 1] = {};
  if (PlLWSL_ReadPrefDefaultDataPath(def, language) != 0) {
    Fail(kDefaultDataPath, 0, GetLastError());
    return false;
  }
  // The value is the default data path and this box's root in quotes, or the root alone when both
  // are the same. With C:\D and C:\E\JDATA it is "C:/D;C:/E/JDATA", because LineForm turns the
  // separators.
  const std::string value =
      LineForm(std::string(1, '"').append(dataRoot != def ? std::string(def).append(1, ';').append(dataRoot) : dataRoot).append(1, '"'));
  bool ok = false;
  const std::string text = ReadWhole(tpl, &ok);
  if (!ok) {
    Fail(kFileOpen, 0, GetLastError());
    return false;
  }
  const std::string out = FilledTemplate(text, value);
  // Written beside the file and moved into place, the previous version kept as ".bak".
  const std::string pref = JoinPath(folder, kPrefName);
  // With 0 as the number, GetTempFileNameA creates the file itself. That is why it is opened with
  // TRUNCATE_EXISTING, and why the failure paths after this one delete it.
  char temp[MAX_PATH + 1] = {};
  if (!GetTempFileNameA(folder.c_str(), "pf", 0, temp)) {
    Fail(kFileCreation, 0, GetLastError());
    return false;
  }
  UniqueHandle f(CreateFileA(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) {
    Fail(kFileCreation, 0, GetLastError());
    DeleteFileA(temp);
    return false;
  }
  DWORD put = 0;
  // A short write counts as a failure, so a cut text never replaces the preference file.
  ok = WriteFile(f.get(), out.data(), static_cast<DWORD>(out.size()), &put, nullptr) && put == out.size();
  ok = FlushFileBuffers(f.get()) && ok;
  // The handle was opened without sharing and must be closed before the file can be moved.
  f.reset();
  const bool had = Exists(pref);
  // The copy is made before the move, and the move is skipped when the copy fails, so an existing
  // file is not replaced without its ".bak".
  if (ok && had) ok = CopyFileA(pref.c_str(), (pref + ".bak").c_str(), FALSE);
  if (ok) ok = MoveFileExA(temp, pref.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!ok) {
    Fail(kFileCopy, 0, GetLastError());
    DeleteFileA(temp);
    return false;
  }
  if (!had) done |= kPrefWritten;  // a replaced file is kept as ".bak", never deleted by the undo
  return true;
}

bool CBoxFolder::MakeWebFolder(int id) {
  if (!IsFolder(webFolder)) {
    const std::string up = ParentOf(webFolder);
    // HFWEB is shared by the boxes of this parent. No bit is set for it, and the undo leaves it in
    // place.
    if (!IsFolder(up) && !CreateDirectoryA(up.c_str(), nullptr)) {
      Fail(kFolderCreation, 0, GetLastError());
      return false;
    }
    if (!CreateDirectoryA(webFolder.c_str(), nullptr)) {
      Fail(kFolderCreation, 0, GetLastError());
      return false;
    }
    done |= kWebFolderMade;
  }
  // The earlier path has to be read before it is overwritten. Abandon puts it back, or deletes the
  // value when `oldWebPath` stayed empty.
  char old[MAX_PATH + 1] = {};
  if (PlLWSL_DBGetWebSrcPathName(static_cast<DWORD>(id), old) == 0) oldWebPath = old;
  if (PlLWSL_DBSetWebSrcPathName(static_cast<DWORD>(id), webFolder.c_str()) != 0) {
    Fail(kDataPathList, 0, ERROR_CANTWRITE);
    return false;
  }
  done |= kWebPathSet;
  // Abandon needs the id to find the registry entry it restores.
  boxId = id;
  return true;
}

bool CBoxFolder::CreateFolders(int id) {
  // The order matters: MakeBoxFolder makes the data root into which RegisterDataRoot copies
  // stdfscan.def, and the box folder into which the preference file goes. The chain stops at the
  // first step that fails, with the bits of the finished ones set.
  return MakeBoxFolder() && RegisterDataRoot() && WritePreferenceFile(boxFolder) && MakeWebFolder(id);
}

bool CBoxFolder::RegisterFolders(int id) {
  // MakeBoxFolder is left out because it would refuse an existing box with its database, giving
  // 3308.
  return RegisterDataRoot() && WritePreferenceFile(boxFolder) && MakeWebFolder(id);
}

// Nothing is taken from the old folders: the new ones are filled by copying, so undoing means
// removing the new ones. The old ones go later, in RemoveOld, once the caller has saved the box.
// The paths and the language are switched as the steps advance, because the helpers and Abandon
// work on the current members.
bool CBoxFolder::Move(int id, const std::string& newName, int newLanguage) {
  oldBoxFolder = boxFolder;
  const bool newLang = newLanguage != language;
  if (newLang) {
    language = newLanguage;
    dataRoot = JoinPath(parent, language == 1 ? "JDATA" : "EDATA");
  }
  boxFolder = JoinPath(dataRoot, newName);
  if (!MakeBoxFolder()) return false;
  // Files are copied only within one language. On a change of language the new folder gets just a
  // preference file, and RenameBox then finds the database incomplete.
  if (!newLang) {
    if (PlLWSL_CopyAllFile(oldBoxFolder.c_str(), boxFolder.c_str(), TRUE) != 0) {
      Fail(kFileCopy, 0, GetLastError());
      return false;
    }
    // The copy normally brings the preference file along; one is written only when the old folder
    // had none.
    if (!Exists(JoinPath(boxFolder, kPrefName)) && !WritePreferenceFile(boxFolder)) return false;
    done |= kBoxFolderMoved;
  } else if (!RegisterDataRoot() || !WritePreferenceFile(boxFolder)) {
    return false;
  }
  // The web folder's path holds the name but not the language, so a change of language alone
  // leaves it where it is.
  if (newName == name) return true;
  oldWebFolder = webFolder;
  name = newName;
  webFolder = JoinPath(JoinPath(parent, "HFWEB"), newName);
  if (!MakeWebFolder(id)) return false;
  // A missing old web folder is no failure; there is then nothing to copy.
  if (IsFolder(oldWebFolder) && PlLWSL_CopyAllFile(oldWebFolder.c_str(), webFolder.c_str(), TRUE) != 0) {
    Fail(kFileCopy, 0, GetLastError());
    return false;
  }
  done |= kWebFolderMoved;
  return true;
}

bool CBoxFolder::RemoveOld() {
  TreeFailure f;
  // A folder that is still in use under the new name is not removed. The second removal below is
  // called before `ok` is tested, so a failure of the first does not skip it.
  bool ok = oldBoxFolder.empty() || oldBoxFolder == boxFolder || RemoveTreeWithin(oldBoxFolder, parent, &f);
  if (!oldWebFolder.empty() && oldWebFolder != webFolder && Exists(oldWebFolder))
    ok = RemoveTreeWithin(oldWebFolder, parent, &f) && ok;
  if (!ok) Fail(f.kind, 0, f.error);
  return ok;
}

bool CBoxFolder::RemoveTrees() {
  TreeFailure f;
  bool ok = true;
  // A folder that is missing counts as removed, so the call can be repeated after a partial
  // failure.
  if (Exists(boxFolder)) ok = RemoveTreeWithin(boxFolder, parent, &f);
  if (Exists(webFolder)) ok = RemoveTreeWithin(webFolder, parent, &f) && ok;
  if (!ok) Fail(f.kind, 0, f.error);
  return ok;
}

bool CBoxFolder::DatabaseIncomplete() const {
  return !Exists(JoinPath(boxFolder, "source.dbi")) || !Exists(JoinPath(boxFolder, "source.oft"));
}

void CBoxFolder::Abandon() {
  const int what = done;
  // Cleared before the work starts, so that the destructor does not undo the same steps again
  // after a direct call.
  done = 0;
  TreeFailure ignored;
  if (what & kWebPathSet) {
    if (!oldWebPath.empty()) {
      PlLWSL_DBSetWebSrcPathName(static_cast<DWORD>(boxId), oldWebPath.c_str());
    } else if (UniqueKey k{PlLWSL_DBOpenRegistryWebSrc(static_cast<DWORD>(boxId), KEY_ALL_ACCESS)}) {
      RegDeleteValueA(k.get(), "Folder");
    }
  }
  if (what & kListAppended) {
    std::string list = ReadList(language);
    // The list is read afresh and only this root is cut from its end, so entries stored in the
    // meantime are not lost: "C:\A;C:\B" with the root C:\B becomes "C:\A". A list that holds
    // nothing but the root becomes empty.
    const std::string tail = ";" + dataRoot;
    if (list.size() >= tail.size() && list.compare(list.size() - tail.size(), tail.size(), tail) == 0)
      list.resize(list.size() - tail.size());
    else if (list == dataRoot)
      list.clear();
    PlLWSL_StoreDataPathList(list.c_str(), language);
  }
  if (what & kLibraryAdded) DeleteDataPath(dataRoot.c_str(), language);
  // The single files are deleted on their own because they may lie in folders that existed before
  // and stay.
  if (what & kFieldFileCopied) DeleteFileA(JoinPath(dataRoot, "stdfscan.def").c_str());
  if (what & kPrefWritten) DeleteFileA(JoinPath(boxFolder, kPrefName).c_str());
  if (what & kWebFolderMade) RemoveTreeWithin(webFolder, parent, &ignored);
  // The box folder lies inside the data root, so it goes first. Each tree is removed only if this
  // object made it.
  if (what & kBoxFolderMade) RemoveTreeWithin(boxFolder, parent, &ignored);
  if (what & kDataRootMade) RemoveTreeWithin(dataRoot, parent, &ignored);
}

// ---- document operations

namespace {

// A box id: the creation time as the registry library gives it, moved on past ids in use, so
// that two boxes made within one second do not share a key.
int NewBoxId(const BoxModelContext& doc) {
  DWORD id = PlLWSL_GenerateDatabaseID();
  for (;; ++id) {
    // Going on still adds one, so an id of 0, also after the counter wraps, moves to 1. The
    // document is asked as well as the registry, since a box in memory need not have a key yet.
    if (id == 0 || doc.boxes.count(static_cast<int>(id))) continue;
    UniqueKey key(PlLWSL_OpenRegistryKey_DB(id, KEY_READ));
    if (!key) break;
  }
  return static_cast<int>(id);
}

// A registry key made for a box whose creation failed.
void ForgetBoxKey(int id) {
  PlLWSL_DeleteDBWebSrc(static_cast<DWORD>(id));
  PlLWSL_DBDelete(static_cast<DWORD>(id));
}

}  // namespace

namespace {

// The box object of a folder operation that succeeded: saved and entered in the document, or,
// when it cannot be saved, nothing (the folder operation then undoes its work).
CInfoBox* FinishBox(BoxModelContext& doc, CBoxFolder& folder, std::unique_ptr<CInfoBox> box, int status) {
  box->SetInUse(2);
  box->record.Status = status;
  if (!box->Save()) {
    doc.pendingMessage = 3304;
    DeleteSearchEntry(box->record.Path);
    ForgetBoxKey(box->id);
    return nullptr;
  }
  // From here on the destructor leaves the folders alone. On the failure path above the bits stay
  // set, and the caller's folder object undoes the work when it goes out of scope.
  folder.done = 0;
  return doc.AddBox(std::move(box));
}

// The record of a box whose folders `ready` says were made or taken under `id`; where they were
// not, the folder undone, the key given back and null.
std::unique_ptr<CInfoBox> NewRecord(BoxModelContext& doc, CBoxFolder& folder, int id, bool ready) {
  if (!ready) {
    doc.pendingMessage = folder.message;
    // Abandon clears `done`, so the caller's destructor has nothing left to do.
    folder.Abandon();
    ForgetBoxKey(id);
    return nullptr;
  }
  auto box = std::make_unique<CInfoBox>();
  box->id = id;
  return box;
}

}  // namespace

CInfoBox* CreateNewBox(BoxModelContext& doc, const std::string& name, const std::string& parentFolder, int language,
                       bool buildAtExit) {
  const int id = NewBoxId(doc);
  // When no canonical form is found, the parent is used as given.
  std::string parent = ToCanonicalForm(parentFolder);
  if (parent.empty()) parent = parentFolder;
  if (parent.size() > 260) parent.resize(260);
  CBoxFolder folder(language, parent, name);
  // CreateFolders runs while the arguments are evaluated, so NewRecord already sees its result
  // and, on failure, its message.
  auto box = NewRecord(doc, folder, id, folder.CreateFolders(id));
  if (!box) return nullptr;
  box->marks = (buildAtExit ? CInfoBox::kBuildAtExit : 0) | CInfoBox::kCreatedNow;
  box->SetNew(name, parent, language);
  CInfoBox* made = FinishBox(doc, folder, std::move(box), 1);
  if (made) doc.currentBox = made;
  return made;
}

CInfoBox* RegisterExistingBox(BoxModelContext& doc, const std::string& boxFolder, int language) {
  const std::string name = LastComponent(boxFolder);
  if (name.empty()) {
    doc.pendingMessage = 3301;
    return nullptr;
  }
  // Both refusals come before an id is taken or a folder object exists, so there is nothing to
  // undo.
  if (doc.FindBoxByName(name)) {
    doc.pendingMessage = 3250;
    return nullptr;
  }
  std::string path = ToCanonicalForm(boxFolder);
  if (path.empty()) path = boxFolder;
  const int id = NewBoxId(doc);
  CBoxFolder folder(path, language);
  auto box = NewRecord(doc, folder, id, folder.RegisterFolders(id));
  if (!box) return nullptr;
  box->SetExisting(name, path, language);
  return FinishBox(doc, folder, std::move(box), 3);
}

bool RenameBox(BoxModelContext& doc, CInfoBox& box, const std::string& newName, int newLanguage) {
  CBoxFolder folder(box.record.Path, box.record.Lang);
  if (!folder.Move(box.id, newName, newLanguage)) {
    doc.pendingMessage = folder.message;
    return false;  // the folder object undoes the move
  }
  // Kept because Rename overwrites the record before it is known whether the save succeeds.
  const DBRecord before = box.record;
  box.Rename(newName, newLanguage);
  const int s = box.record.Status;
  // A finished status no longer holds without both database files. After a change of language the
  // new folder lacks them, so 3 becomes 8.
  if ((s == 3 || s == 5 || s == 7) && folder.DatabaseIncomplete()) box.record.Status = 8;
  if (!box.Save()) {
    // The record still holds the new path here, which is needed to find the entry; restoring the
    // record first would lose it. The folder object then undoes the copies on return.
    MoveSearchEntry(box.record.Path, before.Path, before.Lang);
    box.record = before;
    doc.pendingMessage = 3304;
    return false;
  }
  folder.done = 0;
  // The rename already stands, so old folders that cannot be removed leave a message but the
  // result is still true.
  if (!folder.RemoveOld()) doc.pendingMessage = folder.message;
  return true;
}

bool DeleteBoxFolders(BoxModelContext& doc, const std::string& boxFolder, int language) {
  // The object only supplies the paths here. Its `done` stays 0, so nothing is brought back when a
  // removal fails halfway.
  CBoxFolder folder(boxFolder, language);
  if (folder.RemoveTrees()) return true;
  doc.pendingMessage = folder.message;
  return false;
}

}  // namespace boxmodel
