// The link-collection tree: a root item, folders and sites in the layer's tree control, the
// record of every site, the collection file, a one-step editing history and a private
// clipboard store. Shared by the link editor and the merge program.
#pragma once

#include <string>
#include <vector>

#include "mfc/afxwin.h"
#include "mfc/afxctl.h"
#include "mfc/file.h"

// The record of one site (line breaks of the summary are CR LF).
struct CSiteInfo {
  CString url;
  CString summary;
  int level = 1;
  int sameSite = 1;
  int parent = 0;
};

enum : WORD {
  ENTRY_FOLDER_OPEN = 3,
  ENTRY_FOLDER_CLOSED = 4,
  ENTRY_SITE = 5,
  ENTRY_DOWN = 6,
  ENTRY_UP = 7,
};

enum : WORD { UNDO_INSERTED = 0, UNDO_DELETED = 1, UNDO_CHANGED = 2 };

// One step of a flattened subtree (history and clipboard).
struct CLinkEntry {
  WORD kind = ENTRY_SITE;
  CString name;
  CString url;
  CString summary;
  int level = 1;
  int sameSite = 1;
  int parent = 0;
};

// How a collection file's lines are read.
struct LinkReadOptions {
  // Names and titles start after the first ">" behind the marker and end at "</H3" or "</A"
  // (the merge program's reading); otherwise after the first "\">" and at "</H3>" or "</A>".
  bool cutAtFirstGt = false;
  // A missing file is created empty (the editor's reading); otherwise it is an error.
  bool createMissing = true;
};

class CLinkCollection : public CTreeCtrl {
 public:
  static constexpr UINT kControlId = 990;
  static constexpr int kRootImage = 9, kFolderImage = 1, kFolderOpenImage = 2, kSiteImage = 3;

  // Resolves the collection path.
  CLinkCollection();
  ~CLinkCollection() override;

  CString GetCollectionPath() const { return path_; }
  void WriteCollectionPath(LPCSTR path);
  // The folder of the program file, with its last separator (empty when it has none).
  static CString ProgramFolder();
  // The collection path used when the registry names none: "LWHFMark.htm" in the state root's
  // user folder (a program's folder is no place for a user's file); empty when that folder
  // cannot be made.
  static CString DefaultCollectionPath();

  BOOL IsFolder(HTREEITEM item) const;
  void NewCollection();
  HTREEITEM InsertLinkItem(HTREEITEM parent, LPCSTR text, BOOL folder, int record, BOOL followSelection);
  HTREEITEM AddFolder(HTREEITEM parent, LPCSTR name);
  HTREEITEM AddSite(HTREEITEM parent, LPCSTR name, const CSiteInfo& record);
  void RenameFolder(HTREEITEM folder, LPCSTR name);
  void ChangeSite(HTREEITEM site, LPCSTR name, const CSiteInfo& record, const CLinkEntry& old);
  void DeleteLinkItem(HTREEITEM item);
  BOOL HasFolderNamed(HTREEITEM item, LPCSTR name) const;
  CString GetFolderPath(HTREEITEM item) const;
  HTREEITEM FindFolderByPath(HTREEITEM first, LPCSTR path) const;
  void FindItems(HTREEITEM first, LPCSTR text, std::vector<HTREEITEM>& results) const;
  void ShowContextMenu(CPoint screen, HTREEITEM item);

  // Records by index (appended only; an index stays valid as long as the control lives).
  int AppendRecord(const CSiteInfo& record);
  int RecordCount() const { return static_cast<int>(records_.size()); }
  BOOL GetRecord(int index, CSiteInfo& out) const;
  BOOL SetRecord(int index, const CSiteInfo& record);
  BOOL SetRecordUrl(int index, LPCSTR url);
  BOOL SetRecordSummary(int index, LPCSTR summary);
  BOOL SetRecordLevel(int index, int level);
  BOOL SetRecordSameSite(int index, int sameSite);
  BOOL SetRecordParent(int index, int parent);
  // The record of a site item, or null.
  const CSiteInfo* SiteRecord(HTREEITEM item) const;

  // The collection file.
  BOOL LoadFile(LPCSTR path, BOOL merge, BOOL addMissing, const LinkReadOptions& options = {});
  BOOL SaveFile(LPCSTR path, BOOL whole);

  // History and clipboard.
  void ClearHistory();
  BOOL CanUndo() const { return !history_.empty(); }
  WORD HistoryOperation() const { return operation_; }
  HTREEITEM HistoryItem() const { return historyItem_; }
  BOOL HistoryFirstChild() const { return firstChild_; }
  void RecordInsertion(HTREEITEM item);
  void RecordChange(HTREEITEM item, const CLinkEntry& old);
  void RecordDeletion(HTREEITEM item);
  // The item a move made: the next undo of a deletion takes it away first.
  void SetMoveMarker(HTREEITEM item) { moveMarker_ = item; }
  void Undo();
  void Copy();
  void Cut();
  BOOL CanPaste() const;
  BOOL Paste();
  const std::vector<CLinkEntry>& ClipboardEntries() const { return clipEntries_; }

  // The flattened form of an item and its contents; texts gets each folder's name and each
  // site's URL when given.
  void Snapshot(HTREEITEM item, std::vector<CLinkEntry>& out, std::vector<CString>* texts = nullptr) const;

 protected:
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  HTREEITEM InsertAt(HTREEITEM parent, HTREEITEM after, LPCSTR text, BOOL folder, int record);
  HTREEITEM AddReadSite(HTREEITEM parent, LPCSTR title, LPCSTR url);
  void ExpandFolder(HTREEITEM item);
  void ExpandPending();
  // Places entries[0] (first child of anchor, or after it) and replays the rest under it.
  HTREEITEM Replay(const std::vector<CLinkEntry>& entries, HTREEITEM anchor, BOOL firstChild);
  void NoteAnchor(HTREEITEM item, HTREEITEM* anchor, BOOL* firstChild) const;
  void Redraw(BOOL on);
  void KeepFirstVisible(HTREEITEM item);
  void Refuse();
  BOOL WriteItems(CStdioFile& file, HTREEITEM item, BOOL more);

  std::vector<CSiteInfo> records_;
  CString path_;
  std::vector<HTREEITEM> expand_;
  WORD operation_ = UNDO_INSERTED;
  HTREEITEM historyItem_ = nullptr;
  BOOL firstChild_ = FALSE;
  HTREEITEM moveMarker_ = nullptr;
  std::vector<CLinkEntry> history_;
  std::vector<CLinkEntry> clipEntries_;
  std::vector<CString> clipTexts_;
  CPoint buttonDown_;
};

// Escapes a text for the collection file: &, <, > and " as character references, and the
// reader's marker words broken by one (H&#51;, HRE&#70;, PLSKIF&#70;_, FOLDE&#82;).
CString LinkFileEscape(LPCSTR text);
// Character references back to their characters (decimal, hexadecimal and the four names).
CString LinkFileUnescape(LPCSTR text);
