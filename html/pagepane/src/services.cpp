// Small services of the control module: the colour depth of a device (the print job asks for
// its printer's), the image memory cache dialog, clicks of embedded controls.
#include "pagepane/htmservices.h"

#include <vector>

#include "mfc/afxdd.h"
#include "pagepane/htmanimate.h"
#include "pagepane/htmimage.h"
#include "user/dialogs.h"
#include "user/user.h"

#ifndef PLANES
#define PLANES 14
#endif
#ifndef NUMCOLORS
#define NUMCOLORS 24
#endif
#ifndef RASTERCAPS
#define RASTERCAPS 38
#endif
#ifndef SIZEPALETTE
#define SIZEPALETTE 104
#endif
#ifndef RC_PALETTE
#define RC_PALETTE 0x100
#endif

int HtmColorDepthOf(int rasterCaps, int sizePalette, int bitsPixel, int planes, int numColors) {
  long colours;
  if (rasterCaps & RC_PALETTE) {
    colours = sizePalette;
  } else {
    const long bits = long(bitsPixel) * planes;
    colours = bits < 15 ? (bits < 0 ? 0 : 1L << bits) : 32767;
    if (numColors > colours) colours = numColors;
  }
  if (colours < 3) return 1;
  if (colours < 17) return 4;
  if (colours < 257) return 8;
  return 24;
}

int HtmGetColorDepth(HDC dc) {
  // A device answers for at least one plane, also where the layer does not say.
  const int planes = GetDeviceCaps(dc, PLANES);
  return HtmColorDepthOf(GetDeviceCaps(dc, RASTERCAPS), GetDeviceCaps(dc, SIZEPALETTE), GetDeviceCaps(dc, BITSPIXEL),
                         planes > 0 ? planes : 1, GetDeviceCaps(dc, NUMCOLORS));
}

bool SetPrinterColorDepth(LONG* colorDepth, HDC dc) {
  const int depth = HtmGetColorDepth(dc);
  if (colorDepth) *colorDepth = depth;
  return depth < 2;
}

// ---- the image memory cache dialog

namespace {

constexpr int kSizeField = 273, kSizeSpin = 280, kCountField = 274, kCountSpin = 275, kDdbField = 285,
              kDdbSpin = 286, kClearButton = 276;

// The dialog finds its template in this module while it runs.
struct OwnResources {
  OwnResources() : before(AfxGetResourceHandle()) { AfxSetResourceHandle(CRURUrizareCtrl::ResourceModule()); }
  ~OwnResources() { AfxSetResourceHandle(before); }
  HINSTANCE before;
};

}  // namespace

CHtmImageCacheDlg::CHtmImageCacheDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CHtmImageCacheDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, kSizeField, m_nCacheSize);
  DDV_MinMaxUInt(pDX, m_nCacheSize, 0, 2048);
  DDX_Text(pDX, kCountField, m_nImageCount);
  DDV_MinMaxUInt(pDX, m_nImageCount, 0, 100);
  DDX_Text(pDX, kDdbField, m_nDdbCount);
  DDV_MinMaxUInt(pDX, m_nDdbCount, 0, 1000);
}

BOOL CHtmImageCacheDlg::OnInitDialog() {
  const BOOL focus = CDialog::OnInitDialog();
  const struct {
    int spin, low, high;
  } spins[] = {{kSizeSpin, 0, 2048}, {kCountSpin, 0, 100}, {kDdbSpin, 0, 1000}};
  for (const auto& s : spins) SendDlgItemMessage(s.spin, UDM_SETRANGE32, s.low, s.high);
  return focus;
}

BOOL CHtmImageCacheDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kClearButton && HIWORD(wParam) == BN_CLICKED) {
    CHtmImageCache::Get().ClearUnused();
    ::MessageBoxA(m_hWnd, "画像メモリキャッシュを全てクリアしました", nullptr, MB_OK);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

INT_PTR HtmShowImageCacheDialog(HWND owner) {
  if (!CRURUrizareCtrl::ResourceModule()) return -1;
  CHtmImageCache& cache = CHtmImageCache::Get();
  size_t memory = 0, count = 0;
  cache.GetLimits(&memory, &count);
  CHtmImageCacheDlg dialog(owner ? CWnd::FromHandle(owner) : nullptr);
  dialog.m_nCacheSize = static_cast<UINT>(std::min<size_t>(memory / 1024, UINT_MAX));
  dialog.m_nImageCount = static_cast<UINT>(std::min<size_t>(count, UINT_MAX));
  dialog.m_nDdbCount = static_cast<UINT>(HtmBitmapLimit());
  INT_PTR result;
  {
    OwnResources scope;
    result = dialog.DoModal();
  }
  if (result == -1) return result;
  // Cancel keeps what the fields held when the dialog opened.
  cache.SetLimits(size_t(dialog.m_nCacheSize) * 1024, dialog.m_nImageCount);
  HtmSetBitmapLimit(static_cast<int>(dialog.m_nDdbCount));
  return result;
}

// ---- clicks of embedded controls

namespace {

// Whether `object` is one of the document's nodes (the id table also holds forms).
CHtmNode* NodeOfDocument(CHtmDocument& document, void* object) {
  std::vector<CHtmNode*> pending;
  if (CHtmNode* first = document.FirstNode()) pending.push_back(first);
  while (!pending.empty()) {
    CHtmNode* node = pending.back();
    pending.pop_back();
    for (; node; node = node->m_pNext) {
      if (static_cast<void*>(node) == object || dynamic_cast<void*>(node) == object) return node;
      if (auto* container = dynamic_cast<CHtmContainer*>(node); container && container->m_pFirstChild)
        pending.push_back(container->m_pFirstChild);
    }
  }
  return nullptr;
}

}  // namespace

int CHtmDocument::OnControlMouseDown(const std::string& controlId, short button, short, LONG x, LONG y) {
  if (button != 1) return 0;
  void* object = FindIdEntry(controlId);
  CHtmNode* node = object ? NodeOfDocument(*this, object) : nullptr;
  if (!node) return 0;
  return node->ClickAt(node, POINT{x, y});
}
