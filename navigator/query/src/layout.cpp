// The dialogs' saved layout below "Common\Thoughtloom\1.0\USER\Dialogs", and the shared-library
// setup folder.
#include <cstring>

#include "profiletext.h"
#include "qvquery/querysession.h"

namespace {

// Loads and saves window placement, splitter, topic settings and list columns through the
// session's one profile object, which each method opens at a key and closes again before it
// returns. Loads pass the current value as the default, so a missing entry mostly leaves the
// caller's or the built-in value standing. The result list's columns are stored in two ways:
// "Index" under the place says which column stands there, "Width" under the column's own number
// says how wide it is. SaveResultColumns writes that form and ResultColumnLayout reads it back for
// SetupListColumns.
std::string DialogKey(const char* section) {
  std::string key = "Common\\Thoughtloom\\1.0\\USER\\Dialogs";
  return key.append("\\").append(section);
}

// Null means that the dialog's placement is not kept; both callers then leave the profile alone.
const char* PlacementSection(int dialogId) {
  if (dialogId == kQvQueryDialog) return "TL_MAIN";
  if (dialogId == kQvSummarizerDialog) return "TL_LWSUM";
  return nullptr;
}

// Used with a place as well as with a column number: 3 gives "Columns\3".
std::string ColumnSection(int n) { return "Columns\\" + std::to_string(n); }


// Index i belongs to kPlacementNames[i], so both must keep one order; note left, right, top,
// bottom, unlike the order in RECT. The casts let the two unsigned fields pass as LONG, which has
// the same size.
LONG* FieldOf(WINDOWPLACEMENT& p, int i) {
  switch (i) {
    case 0: return reinterpret_cast<LONG*>(&p.flags);
    case 1: return reinterpret_cast<LONG*>(&p.showCmd);
    case 2: return &p.ptMinPosition.x;
    case 3: return &p.ptMinPosition.y;
    case 4: return &p.ptMaxPosition.x;
    case 5: return &p.ptMaxPosition.y;
    case 6: return &p.rcNormalPosition.left;
    case 7: return &p.rcNormalPosition.right;
    case 8: return &p.rcNormalPosition.top;
    default: return &p.rcNormalPosition.bottom;
  }
}

// These are the stored value names: changing one makes the value saved under the old name
// unreadable.
const char* const kPlacementNames[10] = {"Flags",           "ShowCmd",          "ptMinPosition_x",   "ptMinPosition_y",
                                         "ptMaxPosition_x", "ptMaxPosition_y",  "rcNormalPos_left",  "rcNormalPos_right",
                                         "rcNormalPos_top", "rcNormalPos_bottom"};

struct ListColumn {
  const char* key;
  const char* caption;
  int width;
};
// Saved widths go by position in these tables, so reordering the entries would give a stored width
// to another column. SetupListColumns also repeats the table lengths, 3 and 4.
const ListColumn kSetListColumns[] = {{"Name", "名前", 150}, {"contents", "内容", 290}, {"dummy", "バグ", 50}};
const ListColumn kBoxListColumns[] = {
    {"Check", " ", 28}, {"Name", "名前", 150}, {"attribute", "選択可否(属性)", 150}, {"DBName", "ﾃﾞｰﾀﾍﾞｰｽ名", 0}};

}  // namespace

// Returns 1 only when all ten values were stored. A missing one keeps what the caller put in, so
// the structure must be filled beforehand; this also allows a partly stored placement.
int CQuerySession::LoadWindowPlacement(int dialogId, WINDOWPLACEMENT* placement) {
  const char* section = PlacementSection(dialogId);
  if (!section || !placement) return 0;
  // Windows requires the length to be set before the structure is used to place a window.
  placement->length = sizeof(WINDOWPLACEMENT);
  profile.Open(DialogKey(section).c_str());
  int all = 1;
  for (int i = 0; i < 10; ++i) {
    LONG* field = FieldOf(*placement, i);
    int v = static_cast<int>(*field);
    if (!profile.GetInt("Frame", kPlacementNames[i], &v, v)) all = 0;
    *field = v;
  }
  profile.Close();
  return all;
}

void CQuerySession::SaveWindowPlacement(int dialogId, const WINDOWPLACEMENT& placement) {
  const char* section = PlacementSection(dialogId);
  if (!section) return;
  // A copy, because FieldOf hands out writable pointers.
  WINDOWPLACEMENT p = placement;
  profile.Open(DialogKey(section).c_str());
  for (int i = 0; i < 10; ++i) profile.WriteInt("Frame", kPlacementNames[i], static_cast<int>(*FieldOf(p, i)));
  profile.Close();
}

int CQuerySession::LoadSplitterRatio() {
  // The ratio used until one has been saved.
  int ratio = 3333;
  profile.Open(DialogKey("TL_MAIN").c_str());
  profile.GetInt("Frame", "SplitterRatio", &ratio, 3333);
  profile.Close();
  return ratio;
}

void CQuerySession::SaveSplitterRatio(int ratio) {
  profile.Open(DialogKey("TL_MAIN").c_str());
  profile.WriteInt("Frame", "SplitterRatio", ratio);
  profile.Close();
}

void CQuerySession::LoadTopicSettings(int* type) {
  profile.Open(DialogKey("TL_MAIN").c_str());
  // The type belongs to the caller and may be left out with null; the other three values go
  // straight into the session's members.
  if (type) profile.GetInt("Topic", "Type", type, *type);
  profile.GetInt("Topic", "Count", &summaryCount, summaryCount);
  profile.GetInt("Topic", "Ratio", &summaryRatio, summaryRatio);
  profile.GetInt("Topic", "Label", &countOrRatio, countOrRatio);
  profile.Close();
}

void CQuerySession::SaveTopicSettings(int type) {
  profile.Open(DialogKey("TL_MAIN").c_str());
  profile.WriteInt("Topic", "Type", type);
  profile.WriteInt("Topic", "Count", summaryCount);
  profile.WriteInt("Topic", "Ratio", summaryRatio);
  profile.WriteInt("Topic", "Label", countOrRatio);
  profile.Close();
}

// Takes a place and replaces it by the number of the column stored there. With nothing stored the
// place stays, which gives the column set's own order.
void CQuerySession::LoadResultColumnIndex(int* position) {
  if (!position) return;
  profile.Open(DialogKey("TL_MAIN").c_str());
  profile.GetInt(ColumnSection(*position).c_str(), "Index", position, *position);
  profile.Close();
}

// Goes by column number, not by place, so a width follows its column when the order changes.
void CQuerySession::LoadResultColumnWidth(int number, int* width) {
  if (!width) return;
  profile.Open(DialogKey("TL_MAIN").c_str());
  profile.GetInt(ColumnSection(number).c_str(), "Width", width, *width);
  profile.Close();
}

// With Index 3 under Columns\1 and Width 120 under Columns\3, the first entry is {3, 120}. Skipped
// places make the result shorter than the set.
std::vector<QvResultColumn> CQuerySession::ResultColumnLayout() {
  std::vector<QvResultColumn> out;
  for (int p = 1; p <= resultColumns.Count(); ++p) {
    int n = p;
    LoadResultColumnIndex(&n);
    CQvColumnSpec entry;
    if (!resultColumns.GetColumnSpec(n, &entry)) continue;  // a stored index outside the set
    int width = entry.width;
    LoadResultColumnWidth(n, &width);
    out.push_back({n, width});
  }
  return out;
}

void CQuerySession::SaveResultColumns(const CPLLWListViewCtrl& list) {
  long shown = list.ColumnCount();
  // Bounded by both counts, since the list may show fewer columns than the set has when the
  // control refused some.
  for (int p = 1; p <= resultColumns.Count() && p <= shown; ++p) {
    CQvDispatch column = list.GetColumn(static_cast<long>(p));
    long width = CPLLWListViewCtrl::GetColumnWidth(column);
    std::string key = CPLLWListViewCtrl::GetColumnKey(column);
    // The list knows its columns by key, so the number is looked up in the set; 0 means not found.
    int n = 0;
    CQvColumnSpec entry;
    for (int k = 1; k <= resultColumns.Count() && !n; ++k)
      if (resultColumns.GetColumnSpec(k, &entry) && entry.key == key) n = k;
    if (!n) continue;  // a column the set does not describe has no place to go
    profile.Open(DialogKey("TL_MAIN").c_str());
    // For column 3 at place 1 with width 120 this writes Index 3 under Columns\1 and Width 120
    // under Columns\3.
    profile.WriteInt(ColumnSection(p).c_str(), "Index", n);
    profile.WriteInt(ColumnSection(n).c_str(), "Width", static_cast<int>(width));
    profile.Close();
  }
}

void CQuerySession::SetupListColumns(int dialogId, const CPLLWListViewCtrl& list) {
  const CQvDispatch& control = list.Control();
  if (dialogId == kQvQueryDialog) {
    list.ApplyListSetup(true, true);
    list.GetColumnHeaders().Put(4, CQvArg(short(0)));
    for (const QvResultColumn& c : ResultColumnLayout()) {
      CQvColumnSpec entry;
      // The result needs no test: ResultColumnLayout returns only numbers that the set has
      // described.
      resultColumns.GetColumnSpec(c.number, &entry);
      try {
        list.AddColumn(entry.key, entry.header, c.width, entry.alignment, entry.option);
      } catch (const CQvDispatchError&) {
        // a column the control refuses is left out; the others still come
      }
    }
    control.Put(18, CQvArg(true));
    return;
  }
  // Columns already made are kept, so a repeated call adds none twice and does not reread the
  // widths.
  if (list.ColumnCount() != 0) return;
  CQvDispatch headers = list.GetColumnHeaders();
  headers.Put(3, CQvArg(short(0)));
  headers.Put(4, CQvArg(short(0)));
  bool sets = dialogId == kQvSetListDialog;
  // Every dialog that comes this far and is not the set list gets the box columns.
  const ListColumn* table = sets ? kSetListColumns : kBoxListColumns;
  int count = sets ? 3 : 4;
  profile.Open(DialogKey(sets ? "TL_EDITDB" : "TL_ETCDB").c_str());
  std::vector<int> widths;
  for (int i = 0; i < count; ++i) {
    int w = table[i].width;
    profile.GetInt(ColumnSection(i + 1).c_str(), "Width", &w, table[i].width);
    widths.push_back(w);
  }
  profile.Close();
  // The set editor keeps its widths where it saves them; until it has, it opens with the
  // box choice dialog's.
  if (dialogId == kQvSetEditDialog) {
    profile.Open(DialogKey("TL_CHOICE").c_str());
    for (int i = 0; i < count; ++i) {
      // A reference, so a width stored for the set editor replaces the one read above, and a
      // missing one leaves it.
      int& w = widths[static_cast<size_t>(i)];
      profile.GetInt(ColumnSection(i + 1).c_str(), "Width", &w, w);
    }
    profile.Close();
  }
  for (int i = 0; i < count; ++i) {
    CQvDispatch column = list.AddColumn(table[i].key, table[i].caption, widths[static_cast<size_t>(i)], 0, 0);
    std::string key = table[i].key;
    if (sets) {
      column.Put(10, CQvArg(short(0)));
      // The hidden column still holds its place, so the list has three columns when the widths are
      // saved.
      if (key == "dummy") CPLLWListViewCtrl::SetColumnVisible(column, false);
    } else if (key == "Check") {
      column.Put(10, CQvArg(short(0)));
      column.Put(11, CQvArg(short(0)));
      column.Put(9, CQvArg(short(1)));
    } else if (key == "DBName") {
      // Hidden from the user, but its cells carry the full box name that RefreshBoxAttributes
      // looks up.
      column.Put(10, CQvArg(short(0)));
      CPLLWListViewCtrl::SetColumnVisible(column, false);
    } else {
      column.Put(10, CQvArg(short(1)));
    }
  }
}

// Uses the sections SetupListColumns reads. The set editor writes to its own, so the box choice
// dialog's widths stay untouched. The query dialog is not handled here; SaveResultColumns serves
// it.
void CQuerySession::SaveListColumnWidths(int dialogId, const CPLLWListViewCtrl& list) {
  const char* section = dialogId == kQvSetListDialog   ? "TL_EDITDB"
                        : dialogId == kQvSetEditDialog ? "TL_CHOICE"
                        : dialogId == kQvBoxChoiceDialog ? "TL_ETCDB"
                                                         : nullptr;
  if (!section) return;
  long count = list.ColumnCount();
  std::vector<long> widths;
  // All widths are collected before the profile is opened, so a control call that throws leaves no
  // key open and nothing half written.
  for (long i = 1; i <= count; ++i) widths.push_back(CPLLWListViewCtrl::GetColumnWidth(list.GetColumn(i)));
  profile.Open(DialogKey(section).c_str());
  for (size_t i = 0; i < widths.size(); ++i)
    profile.WriteInt(ColumnSection(static_cast<int>(i + 1)).c_str(), "Width", static_cast<int>(widths[i]));
  profile.Close();
}

void CQuerySession::GetSharedLibraryFolder(std::string& out) {
  // Cleared first so that no earlier text remains when the folder is not stored.
  out.clear();
  profile.Open("Common\\SETUP");
  QvReadProfileText(profile, "Folder", "pllib32", &out);
  profile.Close();
}
