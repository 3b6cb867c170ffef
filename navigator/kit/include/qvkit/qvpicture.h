// Picture import for the image list: an item names a picture file, and LoadPicture turns it
// into a paintkit image of the cell's size. BMP is read here (12-byte OS/2 and 40-byte and
// later headers); GIF and JPEG go through the gifkit and jpegkit decoders found beside the
// program; enhanced, Windows and placeable metafiles are rendered through the layer.
#pragma once

#include "mfc/string.h"
#include "paintkit/paintkit.h"
#include "qvkit/qvlist.h"
#include "win32/globalmem.h"

// Flag word of an image-list item.
#define QVIMG_ENABLED 0x00000001u
#define QVIMG_OPAQUE 0x00000002u

// Formats (bits 10-17 of the flag word, signed).
#define QVIMG_NOT_LOADED (-1)
#define QVIMG_UNKNOWN 0
#define QVIMG_BMP 1
#define QVIMG_JPEG 2
#define QVIMG_GIF 3
#define QVIMG_METAFILE 4

class CQvImageListItem : public CqvListItem {
  DECLARE_DYNCREATE(CQvImageListItem)

 public:
  static constexpr const char* kClassName = "CQvImageListItem";
  CQvImageListItem() = default;
  CQvImageListItem(const char* picturePath, const char* itemCaption, bool enabled = true);
  ~CQvImageListItem() override;

  // 0 loaded, 1 unknown format, 2 not opened or nothing decoded, 3 a size below 4, -1 an
  // exception while reading.
  int LoadPicture(int width, int height, COLORREF background, BOOL keepAspect);

  int GetFormat() const { return static_cast<signed char>((flags >> 10) & 0xFF); }
  void SetFormat(int format) { flags = (flags & ~(0xFFu << 10)) | ((DWORD(format) & 0xFF) << 10); }
  int GetNameOffset() const { return int((flags >> 2) & 0xFF); }
  bool IsEnabled() const { return flags & QVIMG_ENABLED; }
  bool IsOpaque() const { return flags & QVIMG_OPAQUE; }
  void FreePicture();

  CString path;
  CString caption;
  PKIMAGE picture = nullptr;
  DWORD flags = QVIMG_ENABLED | (0xFFu << 10);
};

// The format the first 20 bytes and the file name show (fewer bytes: unknown).
int QvSniffPictureFormat(const BYTE* head, size_t count, const char* fileName);
// The picture size fitted into the box, keeping its proportions (each side at least 1).
SIZE QvFitPicture(int boxWidth, int boxHeight, int pictureWidth, int pictureHeight);
// A BMP file's bytes as a packed DIB in moveable global memory; null when the file is short,
// malformed or larger than the decoders build. Throws CMemoryException when memory is short.
HGLOBAL QvPackedDibFromBmp(const BYTE* file, size_t size);
// A paintkit image from a packed DIB (target: its own size, the requested size, or that size
// fitted with keepAspect); null on any failure.
PKIMAGE QvImageFromDib(HGLOBAL dib, int width, int height, int depth, BOOL keepAspect);
// A metafile file (enhanced, Windows or placeable) rendered at the size on the background.
PKIMAGE QvRenderMetafile(const char* path, int width, int height, int depth, COLORREF background, BOOL keepAspect);
