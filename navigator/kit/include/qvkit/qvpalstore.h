// The kit's stored fills, shared by every program that uses the kit: the named colour palettes
// below "COMMON\ColorPalette" with one current palette in memory, and the list of gradation
// settings below "COMMON\Gradation" with its first-use entries and its one-time upgrade.
// Nothing locks the registry: two programs editing palettes at once overwrite each other.
#pragma once

#include <vector>

#include "mfc/afx.h"
#include "qvkit/qvcolortable.h"
#include "qvkit/qvgradtable.h"

// ---- colour palettes (numbered from 1)

// The number of colours of the palette made current; the palette (owned by the kit, replaced at
// the next load) through `out` when given. The five defaults are written into an empty store.
int QvLoadColorPalettes(CQvColorPalette** out);
// Writes the five default palettes, overwriting what is there.
void QvCreateDefaultPalettes();
// "Current2", at most 64 bytes; empty when missing.
void QvGetCurrentPaletteName(CString& out);
void QvSetCurrentPaletteName(const char* name);
int QvGetPaletteCount();
void QvSetPaletteCount(int count);
// Saves the current palette under the name as a new last palette and makes the name current;
// the current palette key stays (the caller moves it to the new record).
void QvRegisterPalette(const char* name);
// Deletes the named palette, moving the later ones down; the palette that takes its place (or
// the one before it, when the last was deleted) becomes current.
void QvDeletePalette(const char* name);
// Colour edits of the current palette (index from 1), saved at once under the current key.
void QvSetPaletteColor(int index, COLORREF color);
void QvAddPaletteColor(COLORREF color);
void QvRemovePaletteColor(int index);

// Clears the current palette's name and deletes it (the shared settings' first step; loading
// does it before it loads again).
void QvFreeCurrentPalette();
// Null before the first load.
CQvColorPalette* QvCurrentPalette();
// "ColorPalette\Palette<n>", the record the colour edits go to.
const char* QvCurrentPaletteKey();
void QvSetCurrentPaletteKey(const char* key);
// The record key of palette n.
CString QvPaletteKey(int n);
// The colours of default palette n (1..5) and the string id of its name; empty outside 1..5.
std::vector<COLORREF> QvDefaultPaletteColors(int n);
UINT QvDefaultPaletteNameId(int n);

// ---- stored gradations

// Null does nothing. Loads the stored list into `table`, writes the first-use entries into an
// empty store and, once per store, appends the later additions that are not there yet.
void QvCheckGradationVersion(CxplGradationTable* table);
void QvCreateDefaultGradations(CxplGradationTable* table);
void QvAddVersion2Gradations(CxplGradationTable* table);
// 0 for null or when the record cannot be written.
int QvSaveGradations(CxplGradationTable* table);
