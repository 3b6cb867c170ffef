// CQuerySession, the navigator's data object: the search-session server objects of each
// language, the opened boxes and their lock files, the search-side box list and the scheduler's
// records, the selections, box sets and initial selection, and the dialogs' saved layout.
#pragma once

#include <string>
#include <vector>

#include "qvkit/qvprofile.h"
#include "qvquery/qvdispatch.h"
#include "qvquery/qvlistctrl.h"
#include "user/placement.h"
#include "win32/owned.h"
#include "win32/windows.h"

class CPLVIEW;
class CPLPictureList;
struct SummaryDocRecord;

// The largest number of boxes one query may use (and one set may hold).
inline constexpr int kQvSelectionLimit = 32;

// Dialog templates whose lists and settings the session keeps.
inline constexpr int kQvRelatedWordsDialog = 133, kQvSummarizerDialog = 138, kQvSetListDialog = 135, kQvSetEditDialog = 136, kQvBoxChoiceDialog = 137;

// The search-session server's members by DISPID.
namespace qvvix {
inline constexpr char kJapaneseProgId[] = "PL.Vix.RunSession.1";
inline constexpr char kEnglishProgId[] = "PL.VixA.RunSession.1";
inline constexpr char kFileFilterProgId[] = "PL.FileFilter.1";
namespace rs {
inline constexpr DISPID kPreferenceFile = 11, kInteractive = 12, kSaveTitle = 13, kSearchSession = 15,
                        kViewerSession = 17, kSaveQuery = 22, kTerminate = 33;
}
namespace ss {
inline constexpr DISPID kSetOption = 3, kDatabases = 5, kResult = 6, kRelatedResult = 9, kRelatedRun = 17,
                        kQuery = 19, kCondition = 20, kFilter = 21, kSearch = 26, kBuildQuery = 28,
                        kRelatedWords = 31, kOpenDatabase = 35, kAllDatabases = 36;
}
namespace ssv {
inline constexpr DISPID kDocuments = 6, kClose = 25;
}
namespace coll {
inline constexpr DISPID kItem = DISPID_VALUE, kDatabaseCount = 5, kWordCount = 8;
}
namespace db {
inline constexpr DISPID kFolder = 5, kName = 6, kOpen = 9, kClose = 12;
}
namespace w {
inline constexpr DISPID kWord = 5, kScore = 10;
}
namespace ds {
inline constexpr DISPID kActive = 1, kText = 6, kCount = 7, kCurrent = 8, kDocument = 9, kFieldText = 21;
}
}  // namespace qvvix

// One box of the search-side box list.
struct BoxListEntry {
  std::string name;   // the box's database folder: its identity
  int language = -1;  // 1 Japanese, 2 English
  int status = -1;    // 0 managed, 1 removed but kept for searching
};

// The server objects of one language with its opened-box state.
struct SessionSlot {
  CQvDispatch rs, ss, ssv, ds;
  int checkedCount = 0;
  std::vector<std::string> selected;
};

// A lock file the session created and keeps open.
struct BoxLock {
  std::string path;
  pel::win32::UniqueHandle file;
};

struct QvResultColumn {
  int number;  // the description, from 1
  int width;
};

class CQuerySession {
 public:
  CQuerySession();
  virtual ~CQuerySession();
  CQuerySession(const CQuerySession&) = delete;
  CQuerySession& operator=(const CQuerySession&) = delete;

  // ---- the box lists
  void CountBoxesByLanguage(int counts[2]);
  int CountBoxes();
  int GetBoxValue(const std::string& name, int which);
  int IsBoxListed(const std::string& name);
  int GetSchedulerBoxStatus(const std::string& folder);
  std::string GetBoxAttributeText(const std::string& name, int listStatus);
  // The entries of one language index in enumeration order (every entry for -1).
  std::vector<BoxListEntry> ReadBoxList(int language);
  static std::string BoxDisplayName(const std::string& name);
  static std::string ToBackslashPath(std::string path);
  static std::string BoxFolderOf(const std::string& path);
  // Every separator but the last one made "/", the last one "\" ("\" and "/" count alike).
  static std::string SlashPathExceptLast(const std::string& path);
  // Whether two Names are one box: equal once both are in the folders' one written form, so a
  // folder written with "/" and with "\" is the same box (every comparison of Names uses it).
  static bool SameBox(const std::string& a, const std::string& b);
  std::string GetSelectedBox(int i) const;
  int GetCheckedCount() const { return checkedCount; }
  int SelectionLimit() const { return selectionLimit; }

  // ---- selections, sets and the initial selection
  int GetListLanguage(int dialogId) const;
  void SetListLanguage(int dialogId, int language);
  void StoreCheckedBoxes(int dialogId, const CPLLWListViewCtrl& list);
  void JoinCheckedBoxNames(const CPLLWListViewCtrl& list, std::string& out, const char* separator);
  void SaveBoxSet(int dialogId, const std::string& name, const CPLLWListViewCtrl* list);
  int DeleteBoxSet(const std::string& name);
  int EnumBoxSets(std::vector<std::string>& out);
  int BoxSetExists(const std::string& name);
  static int ValidateSetName(std::string& name);
  void ReadBoxSet(const std::string& name, std::vector<std::string>& out, int check);
  int GetInitialSetName(std::string* out = nullptr);
  void SetInitialSetName(const std::string& name);
  void ReadInitialBoxes(std::vector<std::string>& out, int check);
  void ReadProductInitialBoxes(std::vector<std::string>& out);
  void ReadInitialSetBoxes(std::vector<std::string>& out, int check);
  void SaveInitialBoxes(const CPLLWListViewCtrl& list);
  // The initial selection's source list and its language index.
  void ReadInitialSelection(std::vector<std::string>& out, int check);
  int InitialLanguage();
  const std::vector<std::string>& ChoiceSelection(int language) const { return choiceSelection[language & 1]; }
  const std::vector<std::string>& SetEditSelection(int language) const { return setEditSelection[language & 1]; }

  // ---- the box lists of the box choice and set dialogs (ids 135, 136, 137; 133 toggles only)
  int FillBoxList(int dialogId, const CPLLWListViewCtrl& list, const CPLPictureList* pictures,
                  const std::vector<std::string>* boxes = nullptr);
  int SwitchListLanguage(int dialogId, const CPLLWListViewCtrl& list, const CPLPictureList& pictures, int language);
  int FillChoiceList(const CPLLWListViewCtrl& list, const CPLPictureList& pictures, int index);
  int FillSetEditList(const CPLLWListViewCtrl& list, const CPLPictureList& pictures, int index);
  void AddSetRow(const CPLLWListViewCtrl& list, const std::string& name, const std::vector<std::string>& boxes);
  // 1 now checked, 2 now not checked, 3 refused at the limit.
  int ToggleBoxCheck(int dialogId, const CQvDispatch& row, const CPLPictureList& pictures, int& counter);
  static int CountCheckedItems(const CPLLWListViewCtrl& list);
  static void GetRowName(std::string& out, const CQvDispatch& row);
  void RefreshBoxAttributes(const CPLLWListViewCtrl& list);

  // ---- related words
  // The number of related words of the query; 0 without an open box (the server is not asked).
  int HasRelatedWords(const std::string& query);
  int FetchRelatedWords(const CPLLWListViewCtrl& list, const CPLPictureList& pictures);
  static void SetupRelatedWordColumns(const CPLLWListViewCtrl& list);
  static void FillRelatedWords(const CQvDispatch& words, const CPLLWListViewCtrl& list, const CPLPictureList& pictures);
  void AppendCheckedWords(const CPLLWListViewCtrl& list, std::string& query) const;

  // ---- the query session
  int OpenSession(int language, int openBoxes);
  void CreateRunSession();
  void CreateSearchSession(int openBoxes);
  void OpenBoxes();
  int RunQuery(const std::string& query);
  void ResetViewerSession();
  void ReleaseBoxLocks();
  const std::vector<BoxLock>& HeldLocks() const { return heldLocks; }

  // ---- results and hand-offs
  // The query with its results shown: the hit count, 0 when there is none or the query failed.
  int Query(const std::string& text, const CPLLWListViewCtrl& list, const CPLVIEW& viewer);
  void FillResultList(const CPLLWListViewCtrl& list);
  void ClearResults(const CPLLWListViewCtrl& list);
  static long CurrentDocumentNumber(const CPLLWListViewCtrl& list);
  void ShowDocument(const CPLVIEW& viewer, long number);
  void ShowCurrentDocument(const CPLVIEW& viewer, const CPLLWListViewCtrl& list);
  void ApplyTopicSettings(const CPLVIEW& viewer);
  static void BlankViewer(const CPLVIEW& viewer);
  int GetCurrentFile(std::string& out);
  void GetDocumentTitle(std::string& out);
  static std::string GetDocumentText(const CPLVIEW& viewer);
  // What the tool command opens for the list's current document: the document's file for the
  // file protocol (or none given), else its address.
  std::string CurrentDocumentTarget(const CPLLWListViewCtrl& list);
  void SaveQueryForHandOff(const std::string& query, const std::string& file);
  static int IsDirectlyReadable(const std::string& file);
  // The text in a new temporary file of the summary folder; 0 when none could be written.
  int WriteTemporaryText(const std::string& text, std::string& out);
  int MakeSummaryRecord(long number, SummaryDocRecord* record, int32_t* flag);
  // A record from a path and the texts a client gave, shortened and defaulted as the records
  // of the result list are.
  static void FillSummaryRecord(SummaryDocRecord* record, const std::string& path, const std::u16string& title,
                                const std::u16string& author, const std::u16string& date);
  // The summary folder ("pllib32User" of "Common\SETUP" "Folder", then "Summ"), made when
  // missing; empty when the value cannot be read.
  std::string SummaryFolder();

  // ---- the dialogs' layout
  int LoadWindowPlacement(int dialogId, WINDOWPLACEMENT* placement);
  void SaveWindowPlacement(int dialogId, const WINDOWPLACEMENT& placement);
  int LoadSplitterRatio();
  void SaveSplitterRatio(int ratio);
  void LoadTopicSettings(int* type);
  void SaveTopicSettings(int type);
  void LoadResultColumnIndex(int* position);
  void LoadResultColumnWidth(int number, int* width);
  void SaveResultColumns(const CPLLWListViewCtrl& list);
  // The result columns by position as the saved layout gives them: description and width.
  std::vector<QvResultColumn> ResultColumnLayout();
  void SetupListColumns(int dialogId, const CPLLWListViewCtrl& list);
  void SaveListColumnWidths(int dialogId, const CPLLWListViewCtrl& list);
  void GetSharedLibraryFolder(std::string& out);

  // Members the dialogs read and set.
  CQvDispatch rs, ss, ssv, ds, fileFilter;
  int checkedCount = 0;
  std::vector<std::string> selected;
  int queryLanguage = -1;
  int setLanguage = 0;
  int displayMode = 0, summaryCount = 10, summaryRatio = 10, countOrRatio = 1;
  int totalSentences = -1;
  CQvColumnSet resultColumns{kQvQueryDialog};

 protected:
  // A plain message box with an OK button (the messages of opening boxes and reading sets).
  virtual void ShowMessage(const std::string& text);

 private:
  bool FindEntry(const std::string& name, BoxListEntry* found);
  CQvDispatch RelatedWordCollection();
  void StoreSlot();
  void LoadSlot(int language);
  void ReportMissingBox(const std::string& name);
  void TakeListedBoxes(const std::vector<std::string>& names, std::vector<std::string>& out, int check);
  std::string MessageName(const std::string& name) const;
  bool OpenOneBox(const std::string& name, bool* messageShown);
  void CreateLock(const std::string& folder);

  CQvProfile profile;
  int selectionLimit = kQvSelectionLimit;
  std::vector<std::string> choiceSelection[2], setEditSelection[2];
  SessionSlot querySlots[2];
  std::vector<BoxLock> heldLocks;
};

// Path and text helpers the dialogs share.
// The path on a local or mapped drive of a UNC path, else empty.
void ResolveUncPath(const std::string& path, std::string& out);
