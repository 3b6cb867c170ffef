// The transition colour table and the colour palette.
#include "qvkit/qvcolortable.h"

#include <algorithm>
#include <new>
#include <string>

#include "qvkit/qvprofile.h"
#include "qvkit/qvregistry.h"

// Keeps a colour transition, made of a start colour, an end colour and a list of stops between
// them, and separately a named palette that can be stored in a profile. Each stop points back to
// its table, so a change to a stop reaches the table's owner window just as a change to the table
// does. The owner is told by a sent message after the data has changed. The palette sends no
// messages; it manages its own growth and saves its colours as packed bytes.
PEL_IMPLEMENT_DYNCREATE_RECORD(CQvTransitionColorTable, CObject)
PEL_IMPLEMENT_DYNCREATE_RECORD(CQvTransitionColor, CObject)
PEL_IMPLEMENT_DYNCREATE_RECORD(CQvColorPalette, CObject)

void CQvTransitionColor::SetColor(COLORREF color) {
  if (color == color_) return;
  color_ = color;
  // The last argument tells the owner what changed: 0 the start colour, 1 the end colour, 2 a
  // stop's colour, 3 a stop's position.
  if (table_) table_->Notify(QV_WM_TCT_COLORINFOCHANGED, 2);
}

void CQvTransitionColor::SetPosition(int position) {
  if (position == position_) return;
  position_ = position;
  if (table_) table_->Notify(QV_WM_TCT_COLORINFOCHANGED, 3);
}

CQvTransitionColorTable::~CQvTransitionColorTable() {
  // Silently: the owner hears nothing of the table's end.
  owner_ = nullptr;
  while (!stops_.IsEmpty()) delete stops_.RemoveHead();
}

HWND CQvTransitionColorTable::GetOwnerWindow() const { return owner_ && ::IsWindow(owner_) ? owner_ : nullptr; }

// SendMessageA returns only after the owner has handled the message, so its handler runs inside
// the changing method and already sees the new state.
void CQvTransitionColorTable::Notify(UINT message, WPARAM wParam) const {
  if (HWND owner = GetOwnerWindow(); owner && message) ::SendMessageA(owner, message, wParam, 0);
}

// Indexes count from 1 here and in RemoveAt, while the list counts from 0: index 1 is the head.
CQvTransitionColor* CQvTransitionColorTable::GetAt(int index) const {
  if (index < 1 || index > GetCount()) return nullptr;
  return stops_.GetAt(stops_.FindIndex(index - 1));
}

// Stops stay in the order they were added and are not sorted by position. The message carries the
// new count, which is also the new stop's index.
POSITION CQvTransitionColorTable::Add(COLORREF color, int position) {
  auto* stop = new (std::nothrow) CQvTransitionColor(color, position, this);
  if (!stop) return nullptr;
  POSITION at = stops_.AddTail(stop);
  Notify(QV_WM_TCT_ADDCOLOR, static_cast<WPARAM>(GetCount()));
  return at;
}

BOOL CQvTransitionColorTable::RemoveAt(int index) {
  if (index < 1 || index > GetCount()) return FALSE;
  POSITION at = stops_.FindIndex(index - 1);
  // The list holds bare pointers, so the stop is deleted here and RemoveAt then drops only its
  // node.
  delete stops_.GetAt(at);
  stops_.RemoveAt(at);
  Notify(QV_WM_TCT_REMOVECOLOR, static_cast<WPARAM>(index));
  return TRUE;
}

void CQvTransitionColorTable::RemoveAll() {
  while (!stops_.IsEmpty()) delete stops_.RemoveHead();
  Notify(QV_WM_TCT_REMOVEALL, 0);
}

BOOL CQvTransitionColorTable::SetStartColor(COLORREF color) {
  if (color == start_) return FALSE;
  start_ = color;
  Notify(QV_WM_TCT_COLORINFOCHANGED, 0);
  return TRUE;
}

BOOL CQvTransitionColorTable::SetEndColor(COLORREF color) {
  if (color == end_) return FALSE;
  end_ = color;
  Notify(QV_WM_TCT_COLORINFOCHANGED, 1);
  return TRUE;
}

CQvTransitionColorTable& CQvTransitionColorTable::Copy(const CQvTransitionColorTable& other) {
  // Copying onto itself must stop here, since RemoveAll would empty the source before it is read.
  if (&other == this) {
    Notify(QV_WM_TCT_COPY, static_cast<WPARAM>(GetCount()));
    return *this;
  }
  HWND owner = owner_;
  // Without an owner the steps below are silent; the owner gets a single copy message instead of
  // one for each removal, colour and stop.
  owner_ = nullptr;
  RemoveAll();
  SetEndColor(other.end_);
  SetStartColor(other.start_);
  for (POSITION p = other.GetHeadPosition(); p;) {
    const CQvTransitionColor* stop = other.GetNext(p);
    Add(stop->GetColor(), stop->GetPosition());
  }
  owner_ = owner;
  Notify(QV_WM_TCT_COPY, static_cast<WPARAM>(GetCount()));
  return *this;
}

// ---- colour palette

int CQvColorPalette::GetName(CString& out) const {
  out = name_;
  return name_.GetLength();
}

void CQvColorPalette::Reserve(int needed) {
  if (needed <= allocated_) return;
  int size = GetCount();
  // Growth is an eighth of the count, kept between 4 and 1024: a full palette of 100 colours asked
  // for 101 gets room for 112.
  int step = std::clamp(size / 8, 4, 1024);
  allocated_ = std::max(allocated_ + step, needed);
  colors_.reserve(static_cast<size_t>(allocated_));
}

int CQvColorPalette::AddColor(COLORREF color) {
  int index = GetCount();
  Reserve(index + 1);
  colors_.push_back(color);
  return index;
}

void CQvColorPalette::RemoveColors(int index, int count) {
  if (index < 0 || count <= 0 || index >= GetCount()) return;
  // Cuts the count to what is left: with 10 colours, index 8 and count 5 remove two.
  count = std::min(count, GetCount() - index);
  colors_.erase(colors_.begin() + index, colors_.begin() + index + count);
}

CQvColorPalette& CQvColorPalette::Copy(const CQvColorPalette& other) {
  if (&other == this) return *this;
  name_ = other.name_;
  Reserve(other.GetCount());
  colors_ = other.colors_;
  return *this;
}

namespace {
std::string CommonPath(const char* key) {
  std::string path = "COMMON\\";
  if (key) path.append(key);
  return path;
}
}  // namespace

// Everything is read into locals first, so a failed load returns 0 and leaves the palette as it
// was.
int CQvColorPalette::Load(const char* key) {
  CQvProfile profile;
  profile.Open(CommonPath(key).c_str());
  if (!profile.IsOpen()) return 0;
  int count = 0;
  if (!profile.GetInt(nullptr, "Count", &count, 0)) return 0;
  // A count the record cannot hold is damage, not a palette.
  if (count < 0 || count > kMaxColors) return 0;
  int nameSize = profile.GetString(nullptr, "Name", nullptr, 0);
  if (nameSize <= 0) return 0;
  std::string name(static_cast<size_t>(nameSize), '\0');
  if (profile.GetString(nullptr, "Name", name.data(), static_cast<DWORD>(nameSize)) <= 0) return 0;
  // The string was sized as a buffer; this cuts it at the first terminator.
  name.resize(std::char_traits<char>::length(name.c_str()));
  if (count > 0) {
    std::vector<BYTE> rgb(static_cast<size_t>(count) * 3);
    // The value must hold exactly three bytes for each colour counted.
    if (profile.GetBinary(nullptr, "RGB", rgb.data(), static_cast<DWORD>(rgb.size())) != static_cast<int>(rgb.size()))
      return 0;
    std::vector<COLORREF> colors(static_cast<size_t>(count));
    // Red comes first and lands in the low byte: bytes 0x10, 0x20, 0x30 give 0x302010.
    for (size_t i = 0; i < colors.size(); ++i)
      colors[i] = rgb[i * 3] | (rgb[i * 3 + 1] << 8) | (static_cast<COLORREF>(rgb[i * 3 + 2]) << 16);
    Reserve(count);
    colors_ = std::move(colors);
  } else {
    colors_.clear();
    colors_.shrink_to_fit();
    // Must go back to 0 along with the storage, or Reserve would count on room that is gone.
    allocated_ = 0;
  }
  profile.Close();
  name_ = name.c_str();
  return 1;
}

int CQvColorPalette::Save(const char* key) const {
  CQvProfile profile;
  profile.Open(CommonPath(key).c_str());
  if (!profile.IsOpen()) return 0;
  if (!profile.WriteString(nullptr, "Name", name_)) return 0;
  // Should a later write fail, this count may no longer match the stored RGB bytes; Load refuses
  // the record if their lengths differ.
  if (!profile.WriteInt(nullptr, "Count", GetCount())) return 0;
  std::vector<BYTE> rgb;
  rgb.reserve(colors_.size() * 3);
  for (COLORREF c : colors_) {
    rgb.push_back(static_cast<BYTE>(c & 0xFF));
    rgb.push_back(static_cast<BYTE>((c >> 8) & 0xFF));
    rgb.push_back(static_cast<BYTE>((c >> 16) & 0xFF));
  }
  if (!profile.WriteBinary(nullptr, "RGB", rgb.data(), static_cast<DWORD>(rgb.size()))) return 0;
  profile.Close();
  return 1;
}
