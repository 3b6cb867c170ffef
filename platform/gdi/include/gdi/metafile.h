// Windows and enhanced metafiles: reading them from files and memory, playing them into a
// device context at a requested size, and recording Windows metafiles on a metafile DC.
//
// The player knows the records that drawing programs commonly write (mapping, world
// transforms, pens and brushes, lines, figures, paths with Bezier curves, polygons, text and
// stretched DIBs). Every record's size is checked against the data: metafile bits whose records
// do not chain to an end record inside them are refused when they are read; in playback an
// unknown record is skipped and counted, and a record whose contents run past it stops the
// playback. A Windows metafile
// made into an enhanced one (SetWinMetaFileBits) keeps its own records and is played as such.
#pragma once

#include <string>

#include "gdi/gdi.h"

DECLARE_HANDLE(HENHMETAFILE);
DECLARE_HANDLE(HMETAFILE);

typedef struct tagRECTL {
  LONG left, top, right, bottom;
} RECTL;
typedef SIZE SIZEL;  // as the control interfaces declare it

// The first record of an enhanced metafile as it is stored (88 bytes).
typedef struct tagENHMETAHEADER {
  DWORD iType;
  DWORD nSize;
  RECTL rclBounds;  // device pixels, inclusive
  RECTL rclFrame;   // 0.01 mm, inclusive
  DWORD dSignature;
  DWORD nVersion;
  DWORD nBytes;
  DWORD nRecords;
  WORD nHandles;
  WORD sReserved;
  DWORD nDescription;
  DWORD offDescription;
  DWORD nPalEntries;
  SIZEL szlDevice;
  SIZEL szlMillimeters;
} ENHMETAHEADER;
static_assert(sizeof(ENHMETAHEADER) == 88);

#define ENHMETA_SIGNATURE 0x464D4520
#define EMR_HEADER 1
#define EMR_EOF 14

// A Windows metafile in global memory with its mapping and extent (HIMETRIC for the
// isotropic and anisotropic modes).
typedef struct tagMETAFILEPICT {
  LONG mm;
  LONG xExt;
  LONG yExt;
  HMETAFILE hMF;
} METAFILEPICT, *LPMETAFILEPICT;

#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

#define MFCOMMENT 15

// The key and layout of the 22-byte header that placeable Windows metafiles begin with.
#define PLACEABLE_METAFILE_KEY 0x9AC6CDD7u

// ---- enhanced metafiles
// Null when the file is not an enhanced metafile (or its header does not fit the file).
HENHMETAFILE GetEnhMetaFileA(LPCSTR path);
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* bits);
// Windows metafile bits (without a placeable header) as an enhanced metafile; `picture` gives
// the mapping and size (null, or an extent of 0: the metafile's own window).
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* bits, HDC reference, const METAFILEPICT* picture);
// The header's size when `header` is null; 0 for a handle that is not an enhanced metafile.
UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header);
// The picture frame is mapped onto `rect` (right and bottom included, as the frame's are).
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
#define GetEnhMetaFile GetEnhMetaFileA
// The size of the bits when `buffer` is null; else the bytes copied (0 when it is too small).
// A handle made from Windows metafile bits gives an enhanced metafile that carries them in a
// GDICOMMENT_WINDOWS_METAFILE comment, which SetEnhMetaFileBits plays as they were.
UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE buffer);
// The enhanced metafile as Windows metafile bits for `mapMode` (MM_ANISOTROPIC only) on the
// reference DC: a metafile made from Windows metafile bits gives them back; any other is drawn
// at its frame's size in reference pixels and recorded as one stretched 24-bit DIB under a
// window of that size. The size when `buffer` is null; 0 on failure.
UINT GetWinMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE buffer, INT mapMode, HDC reference);

// ---- Windows metafiles
// Null for a file that is not a plain Windows metafile (a placeable one is refused, as the
// system does: its reader must take the 22-byte header off first).
HMETAFILE GetMetaFileA(LPCSTR path);
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* bits);
// The size of the bits when `buffer` is null; else the bytes copied (0 when it is too small).
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID buffer);
BOOL DeleteMetaFile(HMETAFILE metafile);
// Played into the DC's own coordinates (its window as the metafile sets it, one unit a pixel).
BOOL PlayMetaFile(HDC dc, HMETAFILE metafile);
#define GetMetaFile GetMetaFileA

// ---- recording
// A DC that records into a Windows metafile in memory (`file` must be null: the suite records
// only in memory). The drawing calls of gdi.h that a metafile can hold are recorded on it:
// SetBkMode, SetTextColor, SetBkColor, SetTextAlign, SelectObject (pens, brushes, fonts),
// MoveToEx, LineTo, Rectangle, Ellipse, Polygon, Polyline, TextOutA, ExtTextOutA,
// StretchDIBits and DrawIcon (as a stretched DIB of the icon over its mask).
HDC CreateMetaFileA(LPCSTR file);
HMETAFILE CloseMetaFile(HDC dc);
#define CreateMetaFile CreateMetaFileA
// MFCOMMENT on a metafile DC records the bytes as a comment; other escapes answer 0.
int Escape(HDC dc, int escape, int count, LPCSTR in, LPVOID out);

// Mapping of a metafile DC (on other DCs they answer FALSE: the surfaces have one pixel a unit).
BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE old);
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old);
int SetMapMode(HDC dc, int mode);

// Rows of a bitmap as a 24- or 32-bit DIB (BI_RGB; bottom-up for a positive biHeight). With
// `bits` null only the header is completed. Answers the rows copied, 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage);

namespace pel::gdi {
// The screen that metafiles are made on and translated for, whatever the display: its size
// in pixels and millimetres and its depth.
inline constexpr int kReferenceWidth = 1024, kReferenceHeight = 768, kReferenceBits = 24;
inline constexpr int kReferenceWidthMm = 271, kReferenceHeightMm = 203;  // 96 pixels an inch
// What the last playback on this thread did.
struct MetafilePlayback {
  unsigned played = 0;   // records drawn or applied
  unsigned skipped = 0;  // records the player does not know, passed over
  bool truncated = false;  // a record ran past the end (or was malformed): playback stopped
};
MetafilePlayback LastMetafilePlayback();
// Live metafiles of this process, Windows and enhanced (for tests).
size_t MetafileCount();
}  // namespace pel::gdi
