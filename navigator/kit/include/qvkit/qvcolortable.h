// The colours of a gradient (a start and an end colour with stops between them, reported to an
// owner window by the WM_TCT_* messages) and one named colour palette with its registry record.
#pragma once

#include <cstdint>
#include <vector>

#include "mfc/afx.h"
#include "user/user.h"

class CQvTransitionColorTable;

class CQvTransitionColor : public CObject {
  DECLARE_DYNCREATE(CQvTransitionColor)

 public:
  // Black at position 0 in no table (the framework's dynamic creation).
  CQvTransitionColor() : CQvTransitionColor(0, 0, nullptr) {}
  CQvTransitionColor(COLORREF color, int position, CQvTransitionColorTable* table)
      : color_(color), position_(position), table_(table) {}
  ~CQvTransitionColor() override = default;
  COLORREF GetColor() const { return color_; }
  void SetColor(COLORREF color);
  int GetPosition() const { return position_; }
  void SetPosition(int position);
  CQvTransitionColorTable* GetTable() const { return table_; }

 private:
  COLORREF color_;
  int32_t position_;
  CQvTransitionColorTable* table_;
};

class CQvTransitionColorTable : public CObject {
  DECLARE_DYNCREATE(CQvTransitionColorTable)

 public:
  CQvTransitionColorTable() = default;
  ~CQvTransitionColorTable() override;
  CQvTransitionColorTable(const CQvTransitionColorTable&) = delete;
  CQvTransitionColorTable& operator=(const CQvTransitionColorTable&) = delete;

  int GetCount() const { return static_cast<int>(stops_.GetCount()); }
  // Stops are numbered from 1 in list order; null outside 1..count.
  CQvTransitionColor* GetAt(int index) const;
  // The new stop's list position, 0 (and no change) when it cannot be had.
  POSITION Add(COLORREF color, int position);
  BOOL RemoveAt(int index);
  void RemoveAll();
  POSITION GetHeadPosition() const { return stops_.GetHeadPosition(); }
  CQvTransitionColor* GetNext(POSITION& position) const { return stops_.GetNext(position); }
  COLORREF GetStartColor() const { return start_; }
  BOOL SetStartColor(COLORREF color);
  COLORREF GetEndColor() const { return end_; }
  BOOL SetEndColor(COLORREF color);
  // The owner when it is still a window, else null.
  HWND GetOwnerWindow() const;
  void SetOwnerWindow(HWND owner) { owner_ = owner; }
  CQvTransitionColorTable& Copy(const CQvTransitionColorTable& other);

  // Sends one WM_TCT_* message to a live owner.
  void Notify(UINT message, WPARAM wParam) const;

 private:
  COLORREF end_ = 0xFFFFFF;
  COLORREF start_ = 0;
  CList<CQvTransitionColor*, CQvTransitionColor*> stops_{10};
  HWND owner_ = nullptr;
};

class CQvColorPalette : public CObject {
  DECLARE_DYNCREATE(CQvColorPalette)

 public:
  // Records with more colours than this are refused as damaged.
  static constexpr int kMaxColors = 65536;

  CQvColorPalette() = default;
  ~CQvColorPalette() override = default;

  int GetCount() const { return static_cast<int>(colors_.size()); }
  // The name's length in bytes.
  int GetName(CString& out) const;
  void SetName(const char* name) { name_ = name ? name : ""; }
  // The caller keeps 0 <= index < count.
  COLORREF GetColor(int index) const { return colors_[static_cast<size_t>(index)]; }
  COLORREF* ColorAt(int index) { return &colors_[static_cast<size_t>(index)]; }
  void SetColor(int index, COLORREF color) { colors_[static_cast<size_t>(index)] = color; }
  int AddColor(COLORREF color);
  void RemoveColors(int index, int count);
  CQvColorPalette& Copy(const CQvColorPalette& other);
  // The record below "COMMON\" + key: "Name", "Count" and "RGB" (3 bytes a colour). 1 or 0.
  int Load(const char* key);
  int Save(const char* key) const;
  // The array's allocated size (grown as the growable arrays of the framework grow).
  int Allocated() const { return allocated_; }

 private:
  void Reserve(int needed);
  CString name_;
  std::vector<COLORREF> colors_;
  int allocated_ = 0;
};
