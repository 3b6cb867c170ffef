// The drawing part of a conversion: the one figure document in "FigureData" that drawn shapes
// are turned into, with the figure builder and the shape reader of the figure library.
#include <climits>
#include <cstring>
#include <string>

#include "com/errors.h"
#include "drawing.h"
#include "figbuild/figbuilder.h"
#include "figbuild/shapereader.h"
#include "figmodel/figmodel.h"
#include "values.h"

namespace docconv {

// The figure library's shape reader, answering anchors from this document's drawing tables.
class CShapeReader::AnchoredReader : public figbuild::CShapeReader {
 public:
  // The owner is passed on so that anchor lookups come back to its tables; the builder is borrowed
  // as well and must outlive this reader.
  AnchoredReader(figbuild::CFigureBuilder* b, docconv::CShapeReader* owner) : figbuild::CShapeReader(b), owner_(owner) {}
  bool GetShapeAnchorRect(uint32_t shapeId, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) override {
    return owner_->GetShapeAnchorRect(int32_t(shapeId), left, top, right, bottom);
  }

 private:
  // Not owned: the owner holds this reader in shapes_ and so outlives it.
  docconv::CShapeReader* owner_;
};

// Constructor and destructor are defined here because the unique_ptr members need the complete
// builder and reader types, which the header only declares.
CShapeReader::CShapeReader() = default;

// The part ends before the tables go, since the figure reader answers anchors from them. The
// result of EndDrawing is dropped here, so a caller that must know whether the figure was finished
// calls it beforehand.
CShapeReader::~CShapeReader() {
  EndDrawing();
  FreeDrawingTables();
}

// Only records where the part goes; BeginDrawing checks the kind and opens the storages. A second
// part is refused until EndDrawing has set the kind back to 0.
int32_t CShapeReader::SetDrawingPart(VesselHandle output, int16_t kind, uint16_t layout) {
  if (partKind_ != 0) return E_FAIL;
  partKind_ = kind;
  partOutput_ = output;
  partLayout_ = layout;
  return 0;
}

int32_t CShapeReader::BeginDrawing() {
  if (partStorageOpened_) return 0;
  if (partKind_ < 1 || partKind_ > 3 || partOutput_ == VESSEL_NONE) return E_FAIL;
  if (!figureDataOpened_) {
    if (int32_t r = Stg_OpenStorageMode0(partOutput_, u"FigureData", &figureData_); r < 0) return r;
    figureDataOpened_ = true;
  }
  // Kind 3 appends the layout number, so layout 12 is stored as "layout_data12".
  std::u16string name = partKind_ == 1 ? u"main_data" : partKind_ == 2 ? u"foot_data" : u"layout_data";
  if (partKind_ == 3)
    for (char c : std::to_string(partLayout_)) name.push_back(char16_t(c));
  int32_t opened = Stg_OpenStorageMode0(figureData_, name.c_str(), &partStorage_);
  if (opened < 0) return opened;
  partStorageOpened_ = true;
  builder_ = std::make_unique<figbuild::CFigureBuilder>();
  if (!builder_ || builder_->Init() != 1) {
    builder_.reset();
    return E_FAIL;
  }
  shapes_ = std::make_unique<AnchoredReader>(builder_.get(), this);
  // From here on EndDrawing calls Finish, even if opening the page below fails. After a failed
  // Init the flag stays false and EndDrawing only releases the storages.
  builderCreated_ = true;
  figureModel_ = FigModelInit();
  builder_->figureModel = figureModel_;
  builder_->outputStream = partStorage_;
  builder_->pageNumber = builder_->pageSequence = 1;
  builder_->pageOption = 0;
  builder_->pageWidth = 8400;
  builder_->pageHeight = 11880;
  builder_->sourceKind = 8;
  if (figureModel_ == 0 || builder_->OpenPage() != 1) return E_FAIL;
  return opened;
}

int32_t CShapeReader::ReadShape(const uint8_t* record, int32_t length) {
  if (!shapes_ || !record || length < 0) return E_FAIL;
  return shapes_->ReadShape(record, uint32_t(length));
}

// Searches linearly by shape id, because the table is looked up by character position. Only
// main-text anchors are searched, and the outputs stay untouched when none matches.
bool CShapeReader::GetShapeAnchorRect(int32_t shapeId, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  for (uint32_t i = 0; i < mainAnchors_.count; ++i) {
    const Anchor& a = mainAnchors_.items[i];
    if (a.spid != shapeId) continue;
    *left = a.left - xOrigin_, *right = a.right - xOrigin_;
    *top = a.top - yOrigin_, *bottom = a.bottom - yOrigin_;
    return true;
  }
  return false;
}

int32_t CShapeReader::ConvertDrawnShape(PictureDescriptor* d, const uint8_t* record, int32_t length) {
  if (!d || !record || length < 8) return 0;
  // Bits 4 to 15 of the header are the record instance, which holds the shape type, so the
  // constants below are types times 16: 0x180 to 0x1F0 means types 24 to 31.
  uint32_t code = uint32_t(record[0] | record[1] << 8 | record[2] << 16 | uint32_t(record[3]) << 24) & 0xFFF0;
  if ((code >= 0x180 && code <= 0x1F0) || code == 0x640 || code == 0xC90) return 0;
  // The plain-text conversion records no part and draws nothing.
  if (partKind_ == 0) return 0;
  if (int32_t r = BeginDrawing(); r < 0) return r;
  int32_t r = ReadShape(record, length);
  const auto& b = builder_->drawingBounds;
  // A limit still at its extreme value means no bounds were gathered; the descriptor then keeps
  // the rectangle it came with.
  if (b.minX != INT_MAX && b.minY != INT_MAX && b.maxX != INT_MIN && b.maxY != INT_MIN) {
    // Builder units are 1/40 mm about an origin 16384 units off the page corner.
    auto toPage = [](int32_t c, int32_t origin) { return int32_t((int64_t(c) + 16384) * 100 / 40 + origin); };
    // With the default origin of 3000, a builder x of -16384 becomes 3000 and -16344 becomes 40 *
    // 100 / 40 + 3000 = 3100. The sum is widened to 64 bits before the multiplication.
    d->left = toPage(b.minX, xOrigin_), d->right = toPage(b.maxX, xOrigin_);
    d->top = toPage(b.minY, yOrigin_), d->bottom = toPage(b.maxY, yOrigin_);
  }
  if (shapes_->hasText) {
    d->kind = 7;
    d->textFlow = shapes_->textFlow;
  } else {
    d->kind = 4;
  }
  return r;
}

// The name is built before anything can fail, so id 1234 yields "_1234" even when the pool or the
// object is absent.
int32_t CShapeReader::ReadObjectInfo(int32_t id, std::u16string* name, uint8_t clsid[16], uint16_t* icon) {
  name->clear();
  name->push_back(u'_');
  for (char c : std::to_string(id)) name->push_back(char16_t(c));
  std::memset(clsid, 0, 16);
  *icon = 0;
  VesselHandle object = VESSEL_NONE, stream = VESSEL_NONE;
  if (objectPool_ == VESSEL_NONE) return E_FAIL;
  if (int32_t r = Stg_OpenStorageMode3(objectPool_, name->c_str(), &object); r < 0) return r;
  // Both streams are optional; a short one leaves what it does not hold.
  if (Stg_OpenStreamMode3(object, u"\x0001" u"CompObj", &stream) >= 0) {
    uint8_t id16[16];
    // Read into a local first, so a failed seek or read leaves the class id zero.
    if (Stg_Seek(stream, 0, 12) >= 0 && Stg_Read(stream, id16, 16) >= 0) std::memcpy(clsid, id16, 16);
    Stg_ReleaseStream(stream);
  }
  if (Stg_OpenStreamMode3(object, u"\x0003" u"ObjInfo", &stream) >= 0) {
    uint8_t flags = 0;
    if (Stg_Read(stream, &flags, 1) >= 0 && (flags & 0x40)) *icon = 1;
    Stg_ReleaseStream(stream);
  }
  Stg_ReleaseStorage(object);
  return 0;
}

int32_t CShapeReader::EndDrawing() {
  // Counts calls, including those made without an open part.
  ++partEnds_;
  int32_t result = 0;
  if (builderCreated_) {
    // Finish comes first, while the storage and the model handed to the builder are still open.
    // Its failure is only remembered, so that the cleanup below runs in full.
    if (builder_->Finish() != 1) result = E_FAIL;
    // The reader holds a pointer to the builder and therefore goes first; the model ends only
    // after both.
    shapes_.reset();
    builder_.reset();
    if (partStorage_ != VESSEL_NONE) Stg_ReleaseStorage(partStorage_), partStorage_ = VESSEL_NONE;
    if (figureModel_) FigModelEnd(figureModel_), figureModel_ = 0;
  } else if (partStorage_ != VESSEL_NONE) {
    Stg_ReleaseStorage(partStorage_), partStorage_ = VESSEL_NONE;
  }
  if (figureData_ != VESSEL_NONE) Stg_ReleaseStorage(figureData_), figureData_ = VESSEL_NONE;
  // The output handle belongs to the caller and is forgotten, not released.
  partOutput_ = VESSEL_NONE;
  partKind_ = 0;
  builderCreated_ = false;
  return result;
}

}  // namespace docconv
