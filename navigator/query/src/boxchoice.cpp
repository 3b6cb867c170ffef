// The check lists of the box choice, set list and set editor dialogs, and the related words.
#include <algorithm>

#include "qvquery/querysession.h"
#include "qvquery/qvwrappers.h"
#include "win32/codepage.h"

namespace {

// Fills the tick lists and reads the ticks back: a row's tag holds its state, and the picture of
// the same number is shown in its Check cell. FillBoxList resets the stored selection and hands
// over to the filler for the dialog; ToggleBoxCheck then changes tag, picture and count together.
// The choice list can take its ticks from the boxes open on the server, the set editor takes them
// from setEditSelection. For related words HasRelatedWords runs the search, FetchRelatedWords
// lists the words and switches that mode off, and AppendCheckedWords adds the ticked ones to the
// query.
constexpr long kChecked = 1, kUnchecked = 2;

// The state doubles as the picture number, so the two constants must stay in step with the picture
// list.
void ShowCheck(const CQvDispatch& row, const CPLPictureList& pictures, long state) {
  CQvDispatch picture = pictures.GetPicture(state);
  CPLLWListViewCtrl::SetCellPicture(row, "Check", picture.Get());
}

void RedrawCell(const CQvDispatch& row, const std::string& key) {
  constexpr DISPID kRedraw = 11;
  CPLLWListViewCtrl::GetCell(row, key).Call(kRedraw);
}

// One check row of a box list.
void AddBoxRow(const CPLLWListViewCtrl& list, const CPLPictureList& pictures, long state, const std::string& shown,
               const std::string& attribute, const std::string& dbName) {
  // Position 1 is asked for whatever the list already holds; the box fillers sort by Name once all
  // rows are in.
  CQvDispatch row = list.AddRow(1);
  CPLLWListViewCtrl::SetRowTag(row, CQvArg(state));
  ShowCheck(row, pictures, state);
  CPLLWListViewCtrl::SetCellText(row, "Name", shown);
  CPLLWListViewCtrl::SetCellText(row, "attribute", attribute);
  CPLLWListViewCtrl::SetCellText(row, "DBName", dbName);
}

// Whether the server has the box open: its entry in the server's databases says so; a box
// that collection does not list is in use when the session's open databases hold it.
bool InUse(const CQvDispatch& databases, const CQvDispatch& open, const std::string& name) {
  // Only a throw leads on to the second lookup. A box that is listed but not open answers false
  // here.
  try {
    CQvDispatch db = databases.CallObject(qvvix::coll::kItem, {CQvArg(name)});
    return db && db.GetBool(qvvix::db::kOpen);
  } catch (const CQvDispatchError&) {
  }
  try {
    return open && open.CallObject(qvvix::coll::kItem, {CQvArg(name)});
  } catch (const CQvDispatchError&) {
    return false;
  }
}

}  // namespace

// Returns the number of ticked rows, or of sets for the set list. A dialog that is neither the box
// choice nor the set list is handled as the set editor. Without pictures the two check lists are
// not filled and the answer is 0.
int CQuerySession::FillBoxList(int dialogId, const CPLLWListViewCtrl& list, const CPLPictureList* pictures,
                               const std::vector<std::string>* boxes) {
  auto limit = static_cast<size_t>(selectionLimit);
  if (dialogId == kQvBoxChoiceDialog) {
    for (auto& s : choiceSelection) s.assign(limit, std::string());
    return pictures ? FillChoiceList(list, *pictures, -1) : 0;
  }
  if (dialogId == kQvSetListDialog) {
    list.ClearRows();
    std::vector<std::string> names;
    int count = EnumBoxSets(names);
    // The returned count decides how many names are used: 5 names with a count of 3 leave 3, and a
    // negative count leaves none.
    names.resize(std::min(names.size(), static_cast<size_t>(std::max(count, 0))));
    for (const std::string& name : names) {
      std::vector<std::string> setBoxes;
      ReadBoxSet(name, setBoxes, 0);
      AddSetRow(list, name, setBoxes);
    }
    return static_cast<int>(names.size());
  }
  for (auto& s : setEditSelection) s.assign(limit, std::string());
  // Every given box up to the limit, the last position included.
  if (boxes) {
    // The mask keeps the index at 0 or 1, one slot for each language.
    std::vector<std::string>& target = setEditSelection[setLanguage & 1];
    size_t n = std::min(boxes->size(), limit);
    for (size_t i = 0; i < n; ++i) target[i] = (*boxes)[i];
  }
  return pictures ? FillSetEditList(list, *pictures, setLanguage) : 0;
}

int CQuerySession::SwitchListLanguage(int dialogId, const CPLLWListViewCtrl& list, const CPLPictureList& pictures,
                                      int language) {
  if (dialogId != kQvBoxChoiceDialog && dialogId != kQvSetEditDialog) return -1;
  // The order matters: filling clears the rows, and their tags hold the ticks, so these are stored
  // first. The fillers list the boxes of the current language, so that is set before the refill.
  StoreCheckedBoxes(dialogId, list);
  SetListLanguage(dialogId, language);
  if (dialogId == kQvBoxChoiceDialog) return FillChoiceList(list, pictures, language);
  return FillSetEditList(list, pictures, language);
}

// With index -1 the ticks show which boxes are in use; otherwise they come from choiceSelection
// for that language. checkedCount is rebuilt from 0, and ToggleBoxCheck carries on from it.
int CQuerySession::FillChoiceList(const CPLLWListViewCtrl& list, const CPLPictureList& pictures, int index) {
  if (list.RowCount() > 0) list.ClearRows();
  CQvDispatch databases, open;
  try {
    databases = ss.CallObject(qvvix::ss::kAllDatabases);
    open = ss.GetObj(qvvix::ss::kDatabases);
  } catch (const std::exception&) {
    // If either collection fails, the server's state is given up as a whole, and the test below
    // turns to the stored selection.
    databases.Release();
  }
  if (!databases && index == -1) index = queryLanguage == -1 ? 0 : queryLanguage;
  checkedCount = 0;
  for (const BoxListEntry& e : ReadBoxList(-1)) {
    // Entries carry language 1 or 2 while queryLanguage counts from 0: queryLanguage 0 lists the
    // entries with language 1. At -1 no entry matches and the list stays empty.
    if (e.name.empty() || e.language != queryLanguage + 1) continue;
    try {
      long state = kUnchecked;
      if (index == -1) {
        if (InUse(databases, open, e.name)) state = kChecked, ++checkedCount;
      } else {
        for (const std::string& s : choiceSelection[index & 1])
          if (!s.empty() && SameBox(s, e.name)) state = kChecked, ++checkedCount;
      }
      AddBoxRow(list, pictures, state, BoxDisplayName(e.name), GetBoxAttributeText(e.name, e.status), e.name);
    } catch (const std::exception&) {
      // an entry that cannot be shown is left out
    }
  }
  list.SortRows("Name", 0);
  return checkedCount;
}

int CQuerySession::FillSetEditList(const CPLLWListViewCtrl& list, const CPLPictureList& pictures, int index) {
  if (list.RowCount() > 0) list.ClearRows();
  int checked = 0;
  for (const BoxListEntry& e : ReadBoxList(-1)) {
    if (e.name.empty() || e.language != setLanguage + 1) continue;
    try {
      long state = kUnchecked;
      std::string shown = BoxDisplayName(e.name);
      // Boxes are matched by the part after the last separator, so a set may name a box with or
      // without its folder: "C:\DB\NEWS" and "NEWS" both tick the row shown as NEWS.
      for (const std::string& s : setEditSelection[index & 1])
        if (!s.empty() && BoxDisplayName(s) == shown) {
          state = kChecked;
          ++checked;
          break;
        }
      // DBName gets one separator form whichever way the entry was written; a path that starts
      // with "/" keeps its slashes.
      std::string path = ToBackslashPath(e.name);
      AddBoxRow(list, pictures, state, shown, GetBoxAttributeText(path, e.status), path);
    } catch (const std::exception&) {
    }
  }
  list.SortRows("Name", 0);
  return checked;
}

// The contents cell shows the boxes without their folders: "C:\DB\A" and "C:\DB\B" become "A,B".
// The row gets no tag, as sets are not ticked.
void CQuerySession::AddSetRow(const CPLLWListViewCtrl& list, const std::string& name,
                              const std::vector<std::string>& boxes) {
  std::string contents;
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i].empty()) continue;
    if (i != 0) contents.append(",");
    contents.append(BoxDisplayName(boxes[i]));
  }
  CQvDispatch row = list.AddRow(1);
  CPLLWListViewCtrl::SetCellText(row, "Name", name);
  CPLLWListViewCtrl::SetCellText(row, "contents", contents);
  CPLLWListViewCtrl::SetCellText(row, "dummy", "");
}

// Returns the new state (1 ticked, 2 unticked), or 3 when the limit forbids another tick; an
// unknown dialog gives 2 and changes nothing. The box choice counts in checkedCount, the other two
// in the caller's counter, and related words have no limit.
int CQuerySession::ToggleBoxCheck(int dialogId, const CQvDispatch& row, const CPLPictureList& pictures, int& counter) {
  int* count = nullptr;
  int limit = -1;
  if (dialogId == kQvBoxChoiceDialog)
    count = &checkedCount, limit = selectionLimit;
  else if (dialogId == kQvSetEditDialog)
    count = &counter, limit = selectionLimit;
  else if (dialogId == kQvRelatedWordsDialog)
    count = &counter;
  else
    return 2;
  long state;
  // Any tag other than 2 is taken as ticked and lowers the count, so a row must have been tagged
  // by its filler before it comes here.
  if (CPLLWListViewCtrl::GetRowTagLong(row) == kUnchecked) {
    // Tested before anything changes: with a limit of 5 and 5 ticked, the row keeps its tag and
    // picture. Unticking is not limited.
    if (limit >= 0 && *count >= limit) return 3;
    state = kChecked, ++*count;
  } else {
    state = kUnchecked, --*count;
  }
  CPLLWListViewCtrl::SetRowTag(row, CQvArg(state));
  ShowCheck(row, pictures, state);
  RedrawCell(row, "Check");
  return static_cast<int>(state);
}

// Counts from the row tags, independently of the running counters.
int CQuerySession::CountCheckedItems(const CPLLWListViewCtrl& list) {
  int n = 0;
  long rows = list.RowCount();
  for (long r = 1; r <= rows; ++r)
    if (CPLLWListViewCtrl::GetRowTagLong(list.GetRow(r)) == kChecked) ++n;
  return n;
}

void CQuerySession::GetRowName(std::string& out, const CQvDispatch& row) {
  out = CPLLWListViewCtrl::GetCellText(row, "Name");
}

// Rewrites the attribute cells in place, so ticks and row order stay. The box list is read once
// for all rows, and each row finds its entry through the full name in DBName.
void CQuerySession::RefreshBoxAttributes(const CPLLWListViewCtrl& list) {
  long rows = list.RowCount();
  std::vector<BoxListEntry> entries = ReadBoxList(-1);
  for (long r = 1; r <= rows; ++r) {
    CQvDispatch row = list.GetRow(r);
    std::string name = CPLLWListViewCtrl::GetCellText(row, "DBName");
    // A box no longer in the list keeps -1, which adds no reference mark; its text then depends on
    // the scheduler's status alone.
    int status = -1;
    for (const BoxListEntry& e : entries)
      if (SameBox(e.name, name)) status = e.status;
    CPLLWListViewCtrl::SetCellText(row, "attribute", GetBoxAttributeText(name, status));
    RedrawCell(row, "attribute");
  }
}

// ---- related words

int CQuerySession::HasRelatedWords(const std::string& query) {
  if (GetCheckedCount() < 1) return 0;
  using namespace qvvix;
  ss.Put(ss::kQuery, CQvArg(query));
  ss.CallLong(ss::kBuildQuery);
  // Stays on after this method returns; FetchRelatedWords switches it off.
  ss.Put(ss::kRelatedRun, CQvArg(true));
  // Condition and filter are blanked so that they do not narrow this search, and put back
  // afterwards for the ordinary ones.
  std::string condition = ss.GetText(ss::kCondition), filter = ss.GetText(ss::kFilter);
  ss.Put(ss::kCondition, CQvArg(""));
  ss.Put(ss::kFilter, CQvArg(""));
  ss.CallBool(ss::kSearch);
  ss.Put(ss::kCondition, CQvArg(condition));
  ss.Put(ss::kFilter, CQvArg(filter));
  CQvDispatch words = RelatedWordCollection();
  return words ? static_cast<int>(words.GetLong(coll::kWordCount)) : 0;
}

CQvDispatch CQuerySession::RelatedWordCollection() {
  VARIANT holder;
  VariantInit(&holder);
  VARIANT ref;
  VariantInit(&ref);
  // The server writes its answer through this reference into holder. CQvArg::Raw copies the
  // reference, not its target, so holder must live until the call is over.
  ref.vt = VT_BYREF | VT_VARIANT;
  ref.pvarVal = &holder;
  ss.CallLong(qvvix::ss::kRelatedWords, {CQvArg::Raw(ref)});
  CQvDispatch words;
  // Taken before VariantClear, which releases the reference that holder has. An answer that is not
  // an object gives a null holder.
  if (holder.vt == VT_DISPATCH && holder.pdispVal) words = CQvDispatch(holder.pdispVal);
  VariantClear(&holder);
  return words;
}

// The collection is fetched while the related-word mode is still on. With no words the list is
// left as it was, neither cleared nor given columns.
int CQuerySession::FetchRelatedWords(const CPLLWListViewCtrl& list, const CPLPictureList& pictures) {
  CQvDispatch words = RelatedWordCollection();
  ss.Put(qvvix::ss::kRelatedRun, CQvArg(false));
  int count = words ? static_cast<int>(words.GetLong(qvvix::coll::kWordCount)) : 0;
  if (count > 0) FillRelatedWords(words, list, pictures);
  return count;
}

void CQuerySession::SetupRelatedWordColumns(const CPLLWListViewCtrl& list) {
  // Runs at every fill, so existing columns are kept rather than added again.
  if (list.ColumnCount() != 0) return;
  CQvDispatch headers = list.GetColumnHeaders();
  headers.Put(3, CQvArg(short(0)));
  headers.Put(4, CQvArg(short(0)));
  headers.Put(7, CQvArg(short(0)));
  CQvDispatch check = list.AddColumn("Check", " ", 28, 0, 0);
  check.Put(10, CQvArg(short(0)));
  check.Put(11, CQvArg(short(0)));
  check.Put(9, CQvArg(short(1)));
  list.AddColumn("thesaurus", "関連語", 100, 0, 0);
  list.AddColumn("rank", "関連度", 80, 0, 0);
}

void CQuerySession::FillRelatedWords(const CQvDispatch& words, const CPLLWListViewCtrl& list,
                                     const CPLPictureList& pictures) {
  SetupRelatedWordColumns(list);
  list.ClearRows();
  long count = words.GetLong(qvvix::coll::kWordCount);
  for (long i = 1; i <= count; ++i) {
    CQvDispatch word = words.CallObject(qvvix::coll::kItem, {CQvArg(i)});
    CQvDispatch row = list.AddRow(1);
    // All words start unticked, so the counter passed to ToggleBoxCheck has to start at 0 for this
    // list.
    CPLLWListViewCtrl::SetRowTag(row, CQvArg(kUnchecked));
    ShowCheck(row, pictures, kUnchecked);
    CPLLWListViewCtrl::SetCellText(row, "thesaurus", word.GetText(qvvix::w::kWord));
    // The score is put into the cell as a number, not as text like the other cells.
    CPLLWListViewCtrl::GetCell(row, "rank").Put(2, CQvArg(word.GetDouble(qvvix::w::kScore)));
  }
  list.RefreshRows();
}

void CQuerySession::AppendCheckedWords(const CPLLWListViewCtrl& list, std::string& query) const {
  long rows = list.RowCount();
  // The blank line depends on the list having rows, not on ticks. Query "A" with x and y ticked
  // becomes "A", a blank line, then "x y".
  if (rows > 0) query.append("\r\n\r\n");
  bool first = true;
  for (long r = 1; r <= rows; ++r) {
    CQvDispatch row = list.GetRow(r);
    if (CPLLWListViewCtrl::GetRowTagLong(row) != kChecked) continue;
    std::string word = CPLLWListViewCtrl::GetCellText(row, "thesaurus");
    // A space separates the appended words, so for language 0 those inside a word are dropped: "a
    // b" becomes "ab". Removing single bytes cannot split a CP932 character, as no trail byte is
    // 0x20.
    if (queryLanguage == 0) word.erase(std::remove(word.begin(), word.end(), ' '), word.end());
    if (!first) query.append(" ");
    query.append(word);
    first = false;
  }
}
