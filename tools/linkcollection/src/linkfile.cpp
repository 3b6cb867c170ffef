// The collection file: a bookmark-style HTML text read line by line by its markers.
#include <cstdlib>
#include <cstring>
#include <string>

#include "linkcollection/linkcollection.h"
#include "win32/codepage.h"
#include "win32/file.h"

namespace {

// Written ahead of the items. The last line opens the top list, which LoadFile takes as the root's
// own and does not count as a nested one.
const char* const kHeader[] = {"<!DOCTYPE Vorn HFDBManager-HTMLoutput-file>", "<HTML>",
                               "<H1>HFDBManager URL List</H1>", "<DL>"};

// Byte search that never matches inside a double-byte character.
size_t Find(const std::string& line, const char* what, size_t from = 0) {
  size_t n = strlen(what);
  // The walk begins at byte 0 even when from is larger, since only from there is it known which
  // bytes are trail bytes. ォ followed by 3 is 0x83 0x48 0x33 in CP932, and a plain search would
  // find H3 in the last two.
  for (size_t i = 0; i < line.size();) {
    if (i >= from && line.compare(i, n, what) == 0) return i;
    i += pel::cp932::IsLeadByte(static_cast<unsigned char>(line[i])) && i + 1 < line.size() ? 2 : 1;
  }
  return std::string::npos;
}

bool Has(const std::string& line, const char* what) { return Find(line, what) != std::string::npos; }

// The name behind a marker: from after the opening mark ("\">" or ">") that follows the marker
// to the closing mark; empty when either is missing.
std::string Between(const std::string& line, const char* marker, const char* open, const char* close) {
  size_t at = Find(line, marker);
  if (at == std::string::npos) return {};
  size_t start = Find(line, open, at + strlen(marker));
  if (start == std::string::npos) return {};
  start += strlen(open);
  size_t end = Find(line, close, start);
  if (end == std::string::npos) return {};
  return line.substr(start, end - start);
}

// An attribute's quoted value, or the default when the attribute is missing.
std::string Attribute(const std::string& line, const char* name, const char* fallback) {
  size_t at = Find(line, name);
  if (at == std::string::npos) return fallback;
  size_t start = at + strlen(name) + 2;  // the name, "=" and the opening quote
  if (start > line.size()) return {};
  // A plain byte search will do here: a CP932 trail byte is 0x40 or higher and cannot be a quote.
  // Without a closing quote the rest of the line is the value.
  size_t end = line.find('"', start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The text after a marker found in the line (the whole rest when the marker starts it).
std::string After(const std::string& line, const char* marker) {
  size_t at = Find(line, marker);
  return at == std::string::npos ? std::string() : line.substr(at + strlen(marker));
}

// A double-byte character is copied whole, so that its trail byte is never read as a letter of
// a marker word or as the start of an entity.
bool CopiedDoubleByte(const std::string& in, size_t& i, std::string& out) {
  // On success i already stands behind the character, so callers just continue. A lead byte at the
  // very end has no partner and is left to be handled as a single byte.
  if (!pel::cp932::IsLeadByte(static_cast<unsigned char>(in[i])) || i + 1 >= in.size()) return false;
  out.append(in, i, 2);
  i += 2;
  return true;
}

std::string Unescaped(const std::string& text) { return static_cast<LPCSTR>(LinkFileUnescape(text.c_str())); }

}  // namespace

// Besides the four HTML characters this breaks up the words LoadFile searches lines for, by
// writing one letter as a numeric reference: a folder named HREF becomes HRE&#70; and is not taken
// for a site line. LinkFileUnescape restores it. A new marker word in the reader needs a branch
// here as well, or names containing it are misread. Null gives an empty string.
CString LinkFileEscape(LPCSTR text) {
  std::string out;
  std::string in = text ? text : "";
  for (size_t i = 0; i < in.size();) {
    if (CopiedDoubleByte(in, i, out)) continue;
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else if (in.compare(i, 2, "H3") == 0) { out += "H&#51;"; i += 2; continue; }
    else if (in.compare(i, 4, "HREF") == 0) { out += "HRE&#70;"; i += 4; continue; }
    else if (in.compare(i, 8, "PLSKIFF_") == 0) { out += "PLSKIF&#70;_"; i += 8; continue; }
    else if (in.compare(i, 6, "FOLDER") == 0) { out += "FOLDE&#82;"; i += 6; continue; }
    else out += static_cast<char>(c);
    ++i;
  }
  return out.c_str();
}

// Decodes in one pass and does not look at its own output again, so &amp;lt; comes back as &lt;
// and goes no further. A reference it does not know, or one the code page cannot hold, stays in
// the text as written.
CString LinkFileUnescape(LPCSTR text) {
  std::string in = text ? text : "", out;
  static const struct {
    const char* name;
    char c;
  } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  for (size_t i = 0; i < in.size();) {
    if (CopiedDoubleByte(in, i, out)) continue;
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (c == '&') {
      bool done = false;
      for (const auto& n : kNamed) {
        if (in.compare(i, strlen(n.name), n.name) == 0) {
          out += n.c;
          i += strlen(n.name);
          done = true;
          break;
        }
      }
      if (done) continue;
      if (in.compare(i, 2, "&#") == 0) {
        bool hex = i + 2 < in.size() && (in[i + 2] == 'x' || in[i + 2] == 'X');
        size_t digits = i + (hex ? 3 : 2), end = digits;
        // At most eight digits are taken, which strtoul holds without overflow in either base.
        // With a ninth, the next character is not the semicolon and the text stays as it is.
        while (end < in.size() && end - digits < 8 && (hex ? isxdigit(static_cast<unsigned char>(in[end]))
                                                          : isdigit(static_cast<unsigned char>(in[end]))))
          ++end;
        if (end > digits && end < in.size() && in[end] == ';') {
          unsigned long code = strtoul(in.substr(digits, end - digits).c_str(), nullptr, hex ? 16 : 10);
          // A single-byte character comes back as itself; others through the code page.
          std::string ch;
          // &#70; gives F here, while &#12354; goes through UTF-16 to the two bytes of あ. Control
          // codes below 0x20 and surrogates leave ch empty, which keeps the reference as text.
          if (code >= 0x20 && code < 0x7F) {
            ch = std::string(1, static_cast<char>(code));
          } else if (code >= 0x20 && code <= 0xFFFF && (code < 0xD800 || code > 0xDFFF)) {
            std::u16string wide(1, static_cast<char16_t>(code));
            ch = pel::cp932::FromUtf16(wide).value_or(std::string());
          }
          if (!ch.empty()) {
            out += ch;
            i = end + 1;
            continue;
          }
        }
      }
    }
    out += static_cast<char>(c);
    ++i;
  }
  return out.c_str();
}

// With whole unset only the selected item and what lies below it are written, inside the same
// frame.
BOOL CLinkCollection::SaveFile(LPCSTR path, BOOL whole) {
  HTREEITEM root = GetRootItem();
  if (!root || !path || !*path) return FALSE;
  // The new text goes to a file of its own and replaces the collection only when complete; the
  // version it replaces stays beside it as "<name>.bak".
  CString temp = CString(path) + ".new";
  CStdioFile file;
  if (!file.Open(temp, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite)) return FALSE;
  BOOL ok = TRUE;
  try {
    for (const char* line : kHeader) file.WriteString(CString(line) + "\n");
    HTREEITEM first = whole ? GetChildItem(root) : GetSelectedItem();
    if (first) ok = WriteItems(file, first, whole);
    file.WriteString("</DL>\n");
    file.WriteString("</HTML>\n");
    // Closed inside the try, because buffered text may reach the disk only now and fail with an
    // exception.
    file.Close();
  } catch (CException* e) {
    e->Delete();
    file.Abort();
    ok = FALSE;
  }
  // A backup that cannot be made stops the save before the old file is replaced.
  if (ok && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
    ok = CopyFileA(path, CString(path) + ".bak", FALSE);
  if (ok) ok = MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING);
  if (!ok) DeleteFileA(temp);
  return ok;
}

// more says whether the siblings after item are written too; the recursion passes TRUE, so a
// folder comes with all its children. FOLDER marks an open folder and FOLDED a closed one, and
// LoadFile looks for the first word only.
BOOL CLinkCollection::WriteItems(CStdioFile& file, HTREEITEM item, BOOL more) {
  for (HTREEITEM at = item; at; at = more ? GetNextSiblingItem(at) : nullptr) {
    CString text = LinkFileEscape(GetItemText(at));
    if (IsFolder(at)) {
      bool open = GetItemState(at, TVIS_EXPANDED) & TVIS_EXPANDED;
      file.WriteString("<DT><H3 " + CString(open ? "FOLDER" : "FOLDED") + "=\"" + text + "\">" + text + "</H3>\n");
      file.WriteString("<DL>\n");
      if (HTREEITEM child = GetChildItem(at))
        if (!WriteItems(file, child, TRUE)) return FALSE;
      file.WriteString("</DL>\n");
    } else {
      CSiteInfo info;
      const CSiteInfo* record = SiteRecord(at);
      if (record) info = *record;
      // Each number goes through a field of three characters.
      auto three = [](int v) { return CString(std::to_string(v).substr(0, 3).c_str()); };
      file.WriteString("<DT><A HREF=\"" + LinkFileEscape(info.url) + "\">" + text + "</A><PLSKIFF_LAYER=\"" +
                       three(info.level) + "\" PLSKIFF_SAMESITE=\"" + three(info.sameSite) + "\" PLSKIFF_PARENT=\"" +
                       three(info.parent) + "\">\n");
      // The summary's CR LF line breaks as "<DD>" and "<BR>" lines; a final break gives no line.
      std::string summary = static_cast<LPCSTR>(info.summary);
      if (!summary.empty()) {
        size_t start = 0;
        bool first = true;
        while (start < summary.size() || first) {
          size_t lf = summary.find('\n', start);
          size_t end = lf == std::string::npos ? summary.size() : lf;
          // Drops the CR only where an LF ended the line. A summary of a, CR LF, b gives a DD line
          // with a and a BR line with b. After "ends" and a final CR LF, start is at the end of
          // the text and the loop stops.
          size_t cut = end > start && summary[end - 1] == '\r' && lf != std::string::npos ? end - 1 : end;
          file.WriteString(CString(first ? "<DD>" : "<BR>") + LinkFileEscape(summary.substr(start, cut - start).c_str()) +
                           "\n");
          first = false;
          if (lf == std::string::npos) break;
          start = lf + 1;
        }
      }
    }
  }
  return TRUE;
}

void CLinkCollection::ExpandFolder(HTREEITEM item) {
  // An empty folder keeps its open state too, as the file says.
  if (!Expand(item, TVE_EXPAND)) SetItemState(item, TVIS_EXPANDED, TVIS_EXPANDED);
}

// Opening waits until a load or replay has put its items in, when the folders have their children.
void CLinkCollection::ExpandPending() {
  for (HTREEITEM item : expand_) ExpandFolder(item);
  expand_.clear();
}

// The URL ends at its first blank. The record starts with parent 1, which LoadFile and Replay both
// overwrite with a value of their own. Null comes back when the parent is missing or is a site.
HTREEITEM CLinkCollection::AddReadSite(HTREEITEM parent, LPCSTR title, LPCSTR url) {
  if (!parent || !IsFolder(parent)) return nullptr;
  CSiteInfo info;
  std::string whole = url ? url : "";
  info.url = whole.substr(0, whole.find(' ')).c_str();
  info.parent = 1;
  return InsertAt(parent, TVI_LAST, title, FALSE, AppendRecord(info));
}

// Each line is tested for the markers in a fixed order: folder, list start, list end, site,
// summary. parent is the folder whose list is being read and current the item read last, to which
// numbers and summary lines apply. Without merge the entries are appended to what the tree holds;
// with merge they update entries of the same name, and addMissing decides whether unmatched ones
// are inserted.
BOOL CLinkCollection::LoadFile(LPCSTR path, BOOL merge, BOOL addMissing, const LinkReadOptions& options) {
  if (!path || !GetSafeHwnd()) return FALSE;
  CStdioFile file;
  UINT mode = CFile::modeRead | CFile::shareDenyRead;
  // modeNoTruncate keeps an existing file's content; a missing file is created empty, and the load
  // then succeeds without adding entries.
  if (options.createMissing) mode |= CFile::modeCreate | CFile::modeNoTruncate;
  if (!file.Open(path, mode)) return FALSE;
  Redraw(FALSE);
  if (!GetRootItem())
    InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, "リンク集", kRootImage, kRootImage, 0, 0,
               static_cast<LPARAM>(-1), TVI_ROOT, TVI_LAST);
  HTREEITEM root = GetRootItem();
  HTREEITEM parent = root, current = root;
  bool firstList = false;
  int depth = 0;
  // Names of the file's folders whose lists enclose the line (merging), and the name of the
  // folder line read last, which the next "<DL>" enters.
  std::vector<std::string> enclosing;
  std::string lastFolder;
  int skipDepth = -1;       // inside a folder the merge does not take: until its list ends
  bool entryIgnored = false;  // a site the merge does not take: its lines change nothing
  const char* open = options.cutAtFirstGt ? ">" : "\">";
  const char* closeH3 = options.cutAtFirstGt ? "</H3" : "</H3>";
  const char* closeA = options.cutAtFirstGt ? "</A" : "</A>";
  BOOL ok = TRUE;
  try {
    CString cline;
    while (file.ReadString(cline)) {
      std::string line = static_cast<LPCSTR>(cline);
      bool skipping = skipDepth >= 0;
      if (!skipping && Has(line, "H3")) {
        std::string name = Unescaped(Between(line, "H3", open, closeH3));
        if (!name.empty()) {
          lastFolder = name;
          entryIgnored = false;
          HTREEITEM folder = nullptr;
          bool inserted = false;
          if (merge) {
            // The enclosing names and this one, each ended by a newline, so a folder Y inside A is
            // looked up by both names and not by Y alone.
            std::string path;
            for (const std::string& n : enclosing) path += n + "\n";
            path += name + "\n";
            folder = FindFolderByPath(root, path.c_str());
          }
          if (!folder && (!merge || addMissing)) {
            folder = InsertAt(parent, TVI_LAST, name.c_str(), TRUE, -1);
            inserted = folder != nullptr;
          }
          if (folder) {
            current = folder;
            // A folder the merge found keeps the user's open state; only a new one follows the
            // file.
            if (inserted && Has(line, "FOLDER")) expand_.push_back(folder);
          } else {
            skipDepth = depth;
            skipping = true;
          }
        }
      }
      if (Has(line, "<DL>")) {
        if (skipping) {
          ++depth;
        } else if (!firstList) {
          firstList = true;
        } else {
          parent = current;
          ++depth;
          enclosing.push_back(lastFolder);
          lastFolder.clear();
        }
      }
      if (Has(line, "</DL>")) {
        --depth;
        // A folder refused at depth 0 sets skipDepth to 0; its list start makes depth 1 and its
        // list end 0 again, which stops the skipping. parent was not changed for it, so no list is
        // left. If an end arrives before the folder's own list began, depth falls below skipDepth
        // and the enclosing list is closed.
        if (skipping && depth > skipDepth) continue;
        bool left = !skipping || depth < skipDepth;
        if (skipping) skipDepth = -1;
        if (left) {
          // Never above the root: a stray "</DL>" keeps the reader in the top list.
          HTREEITEM up = parent != root ? GetParentItem(parent) : nullptr;
          if (up) parent = up;
          if (!enclosing.empty()) enclosing.pop_back();
          // The top list was not counted when it began, so its end gives -1.
          if (depth < 0) depth = 0;
        }
        skipping = false;
      }
      if (skipping) continue;
      if (Has(line, "HREF")) {
        size_t at = Find(line, "HREF");
        std::string url;
        if (at + 6 <= line.size()) {
          size_t end = line.find('"', at + 6);
          url = line.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
        }
        url = Unescaped(url);
        std::string title = Unescaped(Between(line, "HREF", open, closeA));
        entryIgnored = false;
        HTREEITEM site = nullptr;
        if (merge) {
          // Only sites directly in this folder are compared, ignoring case, and the first match is
          // taken. It gets the file's spelling of the title and the URL uncut, unlike a site from
          // AddReadSite.
          for (HTREEITEM c = GetChildItem(parent); c; c = GetNextSiblingItem(c)) {
            if (IsFolder(c)) continue;
            if (_mbsicmp(reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(GetItemText(c))),
                         reinterpret_cast<const unsigned char*>(title.c_str())) == 0) {
              site = c;
              SetItemText(c, title.c_str());
              SetRecordUrl(static_cast<int>(GetItemData(c)), url.c_str());
              current = c;
              break;
            }
          }
        }
        if (!site && (!merge || addMissing)) {
          site = AddReadSite(parent, title.c_str(), url.c_str());
          // If the insertion failed, current becomes a folder, so the lines that follow set no
          // record.
          current = site ? site : parent;
        } else if (!site) {
          entryIgnored = true;
        }
        if (!entryIgnored && current && !IsFolder(current)) {
          int index = static_cast<int>(GetItemData(current));
          // Missing attributes give 1, 1 and 0, for a matched site too.
          SetRecordLevel(index, atoi(Attribute(line, "PLSKIFF_LAYER", "1").c_str()));
          SetRecordSameSite(index, atoi(Attribute(line, "PLSKIFF_SAMESITE", "1").c_str()));
          SetRecordParent(index, atoi(Attribute(line, "PLSKIFF_PARENT", "0").c_str()));
        }
      }
      // Keeps the summary lines of a site that was not taken from landing in the item read before
      // it.
      if (entryIgnored) continue;
      if (Has(line, "<DD>")) {
        std::string text = Unescaped(After(line, "<DD>"));
        if (!text.empty() && current && !IsFolder(current))
          SetRecordSummary(static_cast<int>(GetItemData(current)), text.c_str());
      }
      // Each such line adds CR LF and its text, so a DD line with a and a BR line with b restore
      // a, CR LF, b.
      if (Has(line, "<BR>") && current && !IsFolder(current)) {
        int index = static_cast<int>(GetItemData(current));
        CSiteInfo info;
        GetRecord(index, info);
        SetRecordSummary(index, info.summary + "\r\n" + LinkFileUnescape(After(line, "<BR>").c_str()));
      }
    }
  } catch (CException* e) {
    // Items read before the error stay in the tree; the steps below still run, so redrawing is
    // switched on again.
    e->Delete();
    ok = FALSE;
  }
  ExpandPending();
  Redraw(TRUE);
  file.Close();
  return ok;
}
