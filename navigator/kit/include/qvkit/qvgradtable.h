// The data behind the kit's fill pickers: the stored gradation settings (kind, centre point,
// angle) with their registry record, and the user hatching patterns (one bitmap in each of the
// sides 8, 16, 24 and 32) with their 241-byte packed record.
#pragma once

#include "mfc/afx.h"
#include "qvkit/qvpattern.h"

class CxplGradation : public CObject {
  DECLARE_DYNCREATE(CxplGradation)

 public:
  CxplGradation() = default;
  // Each value passes its setter: one out of range leaves that member at its default.
  CxplGradation(int type, int pointX, int pointY, int angle);
  ~CxplGradation() override = default;
  int GetType() const { return type_; }
  void SetType(int type) {
    if (type >= 1 && type <= 5) type_ = type;
  }
  int GetPointX() const { return pointX_; }
  void SetPointX(int x) {
    if (x >= 0 && x <= 100) pointX_ = x;
  }
  int GetPointY() const { return pointY_; }
  void SetPointY(int y) {
    if (y >= 0 && y <= 100) pointY_ = y;
  }
  int GetAngle() const { return angle_; }
  void SetAngle(int angle) {
    if (angle >= 0 && angle <= 359) angle_ = angle;
  }
  void Copy(const CxplGradation& other);
  // Types 1 and 3 turn by their angle; for the others it is not compared.
  BOOL IsEqual(const CxplGradation& other) const;

 private:
  int type_ = 1;
  int pointX_ = 50;
  int pointY_ = 50;
  int angle_ = 0;
};

class CxplGradationTable : public CObject {
  DECLARE_DYNCREATE(CxplGradationTable)

 public:
  CxplGradationTable() = default;
  ~CxplGradationTable() override { RemoveAll(); }
  CxplGradationTable(const CxplGradationTable&) = delete;
  CxplGradationTable& operator=(const CxplGradationTable&) = delete;

  int GetCount() const { return static_cast<int>(entries_.GetCount()); }
  // 0-based; null outside the table.
  CxplGradation* GetAt(int index) const;
  CxplGradation* AddNew(int type, int pointX, int pointY, int angle);
  CxplGradation* Add(const CxplGradation& gradation);
  void RemoveAt(int index);
  void RemoveAll();
  int IndexOf(const CxplGradation& gradation) const;
  void Append(const CxplGradationTable& other);
  void Assign(const CxplGradationTable& other);
  // The record below "COMMON\" + key: "Count" and the sections Gradation1.. with "Angle",
  // "PointX", "PointY" and "Type" (type - 1). 1 or 0.
  int Load(const char* key);
  int Save(const char* key) const;

  // Stored counts beyond this are damage: a load refuses them.
  static constexpr int kMaxEntries = 10000;

 private:
  CList<CxplGradation*, CxplGradation*> entries_{10};
};

// The packed record of one hatching pattern: flags (bit 0 the 8-pixel bits present, bit 1 16,
// bit 2 24, bit 3 32), then the four bitmaps' bytes at 1, 9, 41 and 113.
constexpr int kQvPackedPatternSize = 241;

class CxplHatchingPattern : public CObject {
  DECLARE_DYNCREATE(CxplHatchingPattern)

 public:
  CxplHatchingPattern();
  // Texts may be null; an invalid one leaves its bitmap empty.
  CxplHatchingPattern(const char* text8, const char* text16, const char* text24, const char* text32);
  explicit CxplHatchingPattern(const BYTE* record);
  ~CxplHatchingPattern() override = default;

  // Null or empty frees that bitmap's bits; a text of another side is scaled to the slot's.
  // 0 for an invalid text (nothing changes) or a side that is no slot's.
  int SetText(int side, const char* text);
  void Pack(BYTE* record) const;
  void Unpack(const BYTE* record);
  void Copy(const CxplHatchingPattern& other);
  // Null for a side that is no slot's.
  CQvPatternBits* GetBits(int side);
  const CQvPatternBits* GetBits(int side) const;
  void Draw(int side, PKCTX context, const RECT& rect, COLORREF foreground, COLORREF background) const;

 private:
  static int Slot(int side);
  CQvPatternBits bits_[4];
};

class CxplHatchingPatternTable : public CObject {
  DECLARE_DYNCREATE(CxplHatchingPatternTable)

 public:
  CxplHatchingPatternTable() = default;
  ~CxplHatchingPatternTable() override { RemoveAll(); }
  CxplHatchingPatternTable(const CxplHatchingPatternTable&) = delete;
  CxplHatchingPatternTable& operator=(const CxplHatchingPatternTable&) = delete;

  int GetCount() const { return static_cast<int>(entries_.GetCount()); }
  CxplHatchingPattern* GetAt(int index) const;
  CxplHatchingPattern* Add(const char* text8, const char* text16, const char* text24, const char* text32);
  void RemoveAll();
  void Append(const CxplHatchingPatternTable& other);
  void Assign(const CxplHatchingPatternTable& other);

 private:
  CList<CxplHatchingPattern*, CxplHatchingPattern*> entries_{10};
};
