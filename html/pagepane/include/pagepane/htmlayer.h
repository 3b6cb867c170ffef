// LAYER and ILAYER: a container of its own content, drawn above the page at a position the
// page gives (LAYER) or standing in the line (ILAYER), over its own background.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pagepane/api.h"
#include "pagepane/htmnode.h"
#include "pagepane/htmtable.h"

class CHtmDocument;
class CHtmImageElement;
class CHtmImageData;

class PAGEPANE_API CHtmLayerElement : public CHtmContainer {
 public:
  static constexpr DWORD kKind = 0x8037;
  // Visibility values as the page gives them.
  enum { kShow = 0, kHide = 1, kInherit = 2 };
  static constexpr COLORREF kNoColour = 0xFFFFFFFF;
  explicit CHtmLayerElement(bool inLine);
  ~CHtmLayerElement() override;
  BOOL IsKindOf(DWORD kind) override { return kind == kKind || kind == HTM_GROUP_NESTED; }
  void LayoutContent() override {}
  void ResetLayout() override {}
  void ToHimetric() override {}
  // A nested parse fills the content, not the layer's own child list.
  void AppendInner(CHtmNode* node) override { AppendToContent(node); }
  void AddChild(CHtmNode* node) override { AppendToContent(node); }
  void AppendToContent(CHtmNode* node);
  CHtmCellContent* Content() const { return content_.get(); }
  // Reads one attribute of the tag; the value may be null.
  void SetAttribute(const char* name, char* value);
  // Starts fetching the BACKGROUND picture for the document; the picture once it is ready,
  // else null.
  void StartBackground(CHtmDocument* document);
  CHtmImageData* ReadyBackground() const;

  bool inLine = false;
  // Pixels in the containing block; a side not given follows the layer's place in the text.
  bool hasLeft = false, hasTop = false;
  int32_t left = 0, top = 0;
  int32_t width = -1;  // pixels; -1 the room left in the container
  int32_t z = 0;
  int visibility = kInherit;
  COLORREF background = kNoColour;
  std::string backgroundImage, name, above, below;
  int32_t m_nBlock = 0x7fffffff;

 private:
  std::unique_ptr<CHtmCellContent> content_;
  std::unique_ptr<CHtmImageElement> backgroundElement_;
};

// The layer whose block is `block` among the store's layers, or null.
class CHtmBlockStore;
PAGEPANE_API CHtmLayerElement* HtmLayerOfBlock(CHtmBlockStore& store, int32_t block);
