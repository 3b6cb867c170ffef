// The query session's server side: the per-language server objects, opening the chosen boxes
// with their checks, messages and lock files, the query and the viewer session.
#include <cstdio>
#include <utility>

#include "qvquery/querysession.h"
#include "user/dialogs.h"

using namespace qvvix;

CQuerySession::CQuerySession() = default;

CQuerySession::~CQuerySession() {
  ReleaseBoxLocks();
  StoreSlot();
  rs.Release(), ss.Release(), ssv.Release(), ds.Release();
  for (SessionSlot& s : querySlots) {
    s.ds.Release();
    s.ss.Release();
    s.ssv.Release();
    if (s.rs) {
      try {
        s.rs.Call(rs::kTerminate);
      } catch (const CQvDispatchError&) {
        // a server that ends badly is released all the same
      }
    }
    s.rs.Release();
    s.selected.clear();
  }
  fileFilter.Release();
}

void CQuerySession::ShowMessage(const std::string& text) { MessageBoxA(nullptr, text.c_str(), "", MB_OK); }

int CQuerySession::OpenSession(int language, int openBoxes) {
  if (language < 0) language = InitialLanguage();
  if (language != 0 && language != 1) language = 0;
  if (language != queryLanguage) {
    StoreSlot();
    LoadSlot(language);
  }
  queryLanguage = language;
  CreateRunSession();
  CreateSearchSession(openBoxes);
  return 0;
}

void CQuerySession::CreateRunSession() {
  if (rs) return;
  try {
    rs = CQvDispatch::Create(queryLanguage == 1 ? kEnglishProgId : kJapaneseProgId);
  } catch (const CQvDispatchError&) {
    return;  // the holders stay empty: every later call raises where the dialog catches it
  }
  querySlots[queryLanguage].rs = rs;
  fileFilter.Release();
  try {
    fileFilter = CQvDispatch::Create(kFileFilterProgId);
  } catch (const CQvDispatchError&) {
    fileFilter.Release();
  }
  profile.Open("LWHF\\1.0");
  char prefs[MAX_PATH + 1] = "";
  if (profile.GetString("PrefFileName", queryLanguage == 1 ? "English" : "Japanese", prefs, sizeof prefs) <= 0)
    prefs[0] = 0;
  profile.Close();
  rs.Put(rs::kPreferenceFile, CQvArg(prefs));
  rs.Put(rs::kInteractive, CQvArg(false));
}

void CQuerySession::CreateSearchSession(int openBoxes) {
  if (!ss) {
    ss = rs.CallObject(rs::kSearchSession, {CQvArg("Work")});
    querySlots[queryLanguage].ss = ss;
  }
  if (openBoxes) OpenBoxes();
}

void CQuerySession::CreateLock(const std::string& folder) {
  for (int n = 1; n <= 99; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "\\LWHF%.2d.LCK", n);
    std::string path = folder;
    path.append(name);
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    pel::win32::UniqueHandle h(
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h) heldLocks.push_back({path, std::move(h)});
    return;  // a lock that cannot be made is dropped
  }
}

bool CQuerySession::OpenOneBox(const std::string& name, bool* messageShown) {
  auto say = [&](const std::string& text) {
    if (!*messageShown) ShowMessage(text);
    *messageShown = true;
  };
  auto boxText = [&](const char* tail) {
    std::string t = "情報ボックス ";
    return t.append(MessageName(name)).append(tail);
  };
  switch (GetSchedulerBoxStatus(name)) {
    case 1: say(boxText(" は未作成のため選択できませんでした。")); return false;
    case 2: case 4: case 6: case 20: case 26: say(boxText(" は作成中のため選択できませんでした。")); return false;
    case 8: case 9: case 10: case 11: case 12: case 13: case 22: case 23: case 28: case 29:
      say(boxText(" は作成エラーのため選択できませんでした。"));
      return false;
    case 14: case 15: case 16: case 24: case 30: say(boxText(" は作成待ちのため選択できませんでした。")); return false;
    default: break;
  }
  std::string build = name + "\\HFBuild.lck";
  DWORD attrs = GetFileAttributesA(build.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY) && !DeleteFileA(build.c_str())) {
    // A running build holds its lock open; the layer refuses that delete as a sharing violation.
    DWORD err = GetLastError();
    if (err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION) {
      say(boxText(" はboxkeeperが使用中のため選択できませんでした。"));
      return false;
    }
  }
  CQvDispatch db;
  try {
    db = ss.CallObject(ss::kOpenDatabase, {CQvArg(SlashPathExceptLast(name))});
  } catch (const CQvDispatchError&) {
    DWORD dir = GetFileAttributesA(name.c_str());
    bool missing = dir == INVALID_FILE_ATTRIBUTES || !(dir & FILE_ATTRIBUTE_DIRECTORY);
    if (!missing) {
      CQvDispatch open = ss.GetObj(ss::kDatabases);
      long n = open.GetLong(coll::kDatabaseCount);
      std::string shown = BoxDisplayName(name);
      for (long i = 1; i <= n && !missing; ++i) missing = open.CallObject(coll::kItem, {CQvArg(i)}).GetText(db::kFolder) == shown;
    }
    if (missing) {
      say(boxText(" が見つかりません。"));
    } else {
      std::string t = MessageName(name);
      say(t.append(" は、情報ボックスフォルダとして登録されていません。\n新規に登録した情報ボックスフォルダを問い合わせに利用"
                   "する場合は、\nアプリケーションを再起動してください。"));
    }
    return false;
  }
  if (!db) return false;
  selected[static_cast<size_t>(checkedCount)] = db.GetText(db::kName);
  ++checkedCount;
  for (const BoxLock& l : heldLocks)
    if (SameBox(BoxFolderOf(l.path), name)) return true;
  CreateLock(name);
  return true;
}

void CQuerySession::OpenBoxes() {
  std::vector<std::string> source;
  ReadInitialSelection(source, 1);
  // Closed in collection order; the objects are taken first, as closing may shorten the collection.
  CQvDispatch open = ss.GetObj(ss::kDatabases);
  std::vector<CQvDispatch> dbs;
  long n = open.GetLong(coll::kDatabaseCount);
  for (long i = 1; i <= n; ++i) dbs.push_back(open.CallObject(coll::kItem, {CQvArg(i)}));
  for (const CQvDispatch& d : dbs) d.Call(db::kClose);
  selected.assign(static_cast<size_t>(selectionLimit), std::string());
  checkedCount = 0;
  bool messageShown = false;
  for (size_t i = 0; i < source.size() && static_cast<int>(i) < selectionLimit; ++i) {
    if (source[i].empty()) continue;
    try {
      OpenOneBox(source[i], &messageShown);
    } catch (const std::exception&) {
      // any other failure skips the box without a message
    }
  }
  StoreSlot();
}

int CQuerySession::RunQuery(const std::string& query) {
  if (checkedCount == 0) return 0;
  bool attaching = false;
  try {
    ss.Put(ss::kQuery, CQvArg(query));
    try {
      ss.CallLong(ss::kBuildQuery);
    } catch (const CQvDispatchError&) {
      // no query vector: the search itself still runs
    }
    if (!ss.CallBool(ss::kSearch)) return -1;
    CQvDispatch result = ss.GetObj(ss::kResult);
    long count = result.GetLong(ds::kCount);
    result.Release();
    if (count > 0) {
      ResetViewerSession();
      attaching = true;
      ds = ssv.GetObj(ssv::kDocuments);
      if (queryLanguage == 0 || queryLanguage == 1) querySlots[queryLanguage].ds = ds;
    }
    return static_cast<int>(count);
  } catch (const std::exception&) {
    return attaching ? 0 : -1;
  }
}

void CQuerySession::ResetViewerSession() {
  try {
    if (ssv) {
      ssv.Call(ssv::kClose);
      ssv.Release();
    }
    ssv = rs.CallObject(rs::kViewerSession, {CQvArg("Work"), CQvArg("DocView")});
    if (queryLanguage == 0 || queryLanguage == 1) querySlots[queryLanguage].ssv = ssv;
  } catch (const std::exception&) {
    // the viewer session is made again by the next query
  }
}

void CQuerySession::ReleaseBoxLocks() {
  for (BoxLock& l : heldLocks) {
    l.file.reset();  // closed first: an open lock file cannot be deleted
    DeleteFileA(l.path.c_str());
  }
  heldLocks.clear();
}
