// The query session's result side: the result list filled from the server's document set, a
// document shown in the viewer from its file or from the server, the summary records and the
// hand-off of the query to the box product's search program.
#include <algorithm>
#include <cstring>

#include "digestcall/digestcall.h"
#include "qvquery/querysession.h"
#include "qvquery/qvwrappers.h"
#include "win32/codepage.h"
#include "win32/file.h"
#include "win32/filesystem.h"
#include "win32/owned.h"

using namespace qvvix;

namespace {

bool IsUsableFile(const std::string& file) {
  if (file.empty()) return false;
  DWORD attrs = GetFileAttributesA(file.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool EndsWithNoCase(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char a = s[s.size() - n + i], b = tail[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// The first `count` characters of a CP932 text in UTF-16, or `fallback` when it is empty.
void PutWide(char16_t* out, size_t room, const std::string& text, size_t count, const char* fallback) {
  std::u16string wide = pel::cp932::ToUtf16(text.empty() ? fallback : text).value_or(u"");
  if (wide.empty()) wide = pel::cp932::ToUtf16(fallback).value_or(u"");
  wide.resize(std::min({wide.size(), count, room - 1}));
  std::copy(wide.begin(), wide.end(), out);
  out[wide.size()] = 0;
}

}  // namespace

int CQuerySession::Query(const std::string& text, const CPLLWListViewCtrl& list, const CPLVIEW& viewer) {
  int count = RunQuery(text);
  if (count <= 0) return 0;
  FillResultList(list);
  ShowCurrentDocument(viewer, list);
  return count;
}

void CQuerySession::FillResultList(const CPLLWListViewCtrl& list) {
  try {
    CQvDispatch set = ssv.GetObj(ssv::kDocuments);
    list.SetRowSource(set.Get());
    list.ReloadRows();
    list.RefreshRows();
  } catch (const CQvDispatchError&) {
    // the list keeps what it had
  }
}

void CQuerySession::ClearResults(const CPLLWListViewCtrl& list) {
  list.PrepareRefresh();
  list.RefreshRows();
}

long CQuerySession::CurrentDocumentNumber(const CPLLWListViewCtrl& list) {
  return CPLLWListViewCtrl::GetRowNumber(list.GetRow(list.GetCurrentRow()));
}

void CQuerySession::BlankViewer(const CPLVIEW& viewer) {
  viewer.SetCaptionEnabled(true);
  viewer.SetCaption(" ");
}

void CQuerySession::ApplyTopicSettings(const CPLVIEW& viewer) {
  try {
    if (countOrRatio == 1) {
      viewer.SetSummarizedSentenceCount(summaryCount);
    } else {
      viewer.SetSummarizedSentenceCount(-1);
      viewer.SetSummarizedSentenceRatio(summaryRatio * 0.01);
    }
    viewer.SetDisplayMode(displayMode);
  } catch (const CQvDispatchError&) {
    // the viewer keeps its settings
  }
}

void CQuerySession::ShowDocument(const CPLVIEW& viewer, long number) {
  try {
    ds.Put(ds::kCurrent, CQvArg(number));
    CQvDispatch doc = ds.GetObj(ds::kDocument);
    std::string file = ds.CallText(ds::kFieldText, {CQvArg("file")});
    BlankViewer(viewer);
    if (displayMode != 0 || !IsUsableFile(file)) {
      viewer.ShowFromDatabase(doc.Get());
      totalSentences = static_cast<int>(viewer.GetTotalSentenceCount());
    } else if (viewer.ShowFile(file) == 0) {
      viewer.SetDocumentSet(doc.Get());
    } else {
      viewer.ShowFromDatabase(doc.Get());
    }
  } catch (const CQvDispatchError&) {
    // the viewer keeps what it showed
  }
}

void CQuerySession::ShowCurrentDocument(const CPLVIEW& viewer, const CPLLWListViewCtrl& list) {
  try {
    ApplyTopicSettings(viewer);
    ShowDocument(viewer, CurrentDocumentNumber(list));
  } catch (const CQvDispatchError&) {
  }
}

int CQuerySession::GetCurrentFile(std::string& out) {
  if (!ds) return -1;
  out = ds.CallText(ds::kFieldText, {CQvArg("file")});
  return 1;
}

void CQuerySession::GetDocumentTitle(std::string& out) { out = ds.CallText(ds::kFieldText, {CQvArg("title")}); }

std::string CQuerySession::GetDocumentText(const CPLVIEW& viewer) {
  return viewer.GetDocumentSet().GetText(ds::kText);
}

std::string CQuerySession::CurrentDocumentTarget(const CPLLWListViewCtrl& list) {
  ds.Put(ds::kCurrent, CQvArg(CurrentDocumentNumber(list)));
  std::string protocol = ds.CallText(ds::kFieldText, {CQvArg("protocol")});
  std::string host = ds.CallText(ds::kFieldText, {CQvArg("host")});
  std::string file = ds.CallText(ds::kFieldText, {CQvArg("file")});
  if (protocol.empty() || EndsWithNoCase(protocol, "file")) return file;
  std::string url = protocol;
  url.append("://").append(host).append("/").append(file);
  return url;
}

void CQuerySession::SaveQueryForHandOff(const std::string& query, const std::string& file) {
  auto ignoring = [](auto&& step) {
    try {
      step();
    } catch (const CQvDispatchError&) {
    }
  };
  ignoring([&] { ss.Call(ss::kSetOption, {CQvArg("InputMode"), CQvArg(2), CQvArg(1L)}); });
  ignoring([&] { ss.Put(ss::kQuery, CQvArg(query)); });
  ignoring([&] { ss.GetObj(ss::kResult).Put(ds::kActive, CQvArg(false)); });
  ignoring([&] { ss.GetObj(ss::kRelatedResult).Put(ds::kActive, CQvArg(false)); });
  ignoring([&] { rs.Put(rs::kSaveTitle, CQvArg("")); });
  ignoring([&] { rs.Call(rs::kSaveQuery, {CQvArg(file), CQvArg(ss.Get())}); });
}

int CQuerySession::IsDirectlyReadable(const std::string& file) {
  pel::win32::UniqueHandle h(CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return 0;
  for (const char* tail : {"html", "htm", "txt", "asp", "cgi", "shtml"})
    if (EndsWithNoCase(file, tail)) return 1;
  return 0;
}

std::string CQuerySession::SummaryFolder() {
  profile.Open("Common\\SETUP");
  char base[MAX_PATH + 1] = "";
  int got = profile.GetString("Folder", "pllib32User", base, sizeof base);
  profile.Close();
  if (got <= 0 || !base[0]) return {};
  std::string folder = base;
  folder.append("\\Summ");
  DWORD attrs = GetFileAttributesA(folder.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

int CQuerySession::WriteTemporaryText(const std::string& text, std::string& out) {
  std::string folder = SummaryFolder();
  if (folder.empty()) return 0;
  // The unique-name rule makes the file exclusively, readable by its owner alone.
  char name[MAX_PATH + 1] = "";
  if (GetTempFileNameA(folder.c_str(), "THL", 0, name) == 0) return 0;
  pel::win32::UniqueHandle h(
      CreateFileA(name, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) {
    DeleteFileA(name);
    return 0;
  }
  DWORD written = 0;
  bool ok = text.empty() || (WriteFile(h.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                             written == text.size());
  h.reset();
  if (!ok) {
    DeleteFileA(name);
    return 0;
  }
  out = name;
  return 1;
}

int CQuerySession::MakeSummaryRecord(long number, SummaryDocRecord* record, int32_t* flag) {
  if (!ds || !record || !flag) return -1;
  ds.Put(ds::kCurrent, CQvArg(number));
  std::string file = ds.CallText(ds::kFieldText, {CQvArg("file")});
  std::string path;
  std::memset(record, 0, sizeof *record);
  *flag = 0;
  if (IsDirectlyReadable(file)) {
    if (file.size() > 258) return -1;
    path = file;
  } else {
    std::string text = ds.GetText(ds::kText);
    if (!WriteTemporaryText(text, path)) return -1;
    *flag = 1;
  }
  // The path first: a caller deletes a temporary file by it even when a later field fails.
  PutWide(record->path, std::size(record->path), path, std::size(record->path) - 1, "");
  PutWide(record->title, std::size(record->title), ds.CallText(ds::kFieldText, {CQvArg("title")}), 62, "NO_TITLE");
  PutWide(record->author, std::size(record->author), ds.CallText(ds::kFieldText, {CQvArg("author")}), 30,
          "NO_AUTHOR");
  std::string date = ds.CallText(ds::kFieldText, {CQvArg("PubDate")});
  std::memcpy(record->date, date.data(), std::min<size_t>(date.size(), 31));
  return 0;
}

void CQuerySession::FillSummaryRecord(SummaryDocRecord* record, const std::string& path, const std::u16string& title,
                                      const std::u16string& author, const std::u16string& date) {
  std::memset(record, 0, sizeof *record);
  PutWide(record->path, std::size(record->path), path, std::size(record->path) - 1, "");
  auto put = [](char16_t* out, size_t count, std::u16string text, const char16_t* fallback) {
    if (text.empty()) text = fallback;
    text.resize(std::min(text.size(), count));
    std::copy(text.begin(), text.end(), out);
  };
  put(record->title, 62, title, u"NO_TITLE");
  put(record->author, 30, author, u"NO_AUTHOR");
  std::string narrow = pel::cp932::FromUtf16(date).value_or(std::string());
  std::memcpy(record->date, narrow.data(), std::min<size_t>(narrow.size(), 31));
}
