// Identities of the hosting tests' control, shared by the control and the tests.
#pragma once

#include "com/guid.h"

DEFINE_GUID(CLSID_TestControl, 0x6C0A4F10, 0x51D2, 0x4E8B, 0x9A, 0x33, 0x0E, 0x7C, 0x21, 0x55, 0x90, 0x01);
DEFINE_GUID(DIID_DTestControl, 0x6C0A4F11, 0x51D2, 0x4E8B, 0x9A, 0x33, 0x0E, 0x7C, 0x21, 0x55, 0x90, 0x01);
DEFINE_GUID(DIID_DTestControlEvents, 0x6C0A4F12, 0x51D2, 0x4E8B, 0x9A, 0x33, 0x0E, 0x7C, 0x21, 0x55, 0x90, 0x01);
DEFINE_GUID(LIBID_TestControl, 0x6C0A4F13, 0x51D2, 0x4E8B, 0x9A, 0x33, 0x0E, 0x7C, 0x21, 0x55, 0x90, 0x01);
DEFINE_GUID(GUID_TestControlStyles, 0x6C0A4F14, 0x51D2, 0x4E8B, 0x9A, 0x33, 0x0E, 0x7C, 0x21, 0x55, 0x90, 0x01);

// Members: properties Caption 1 (text), Value 2 (integer), both persisted; method Exchange 10
// (swaps a text and an integer by reference), method Bump 11 (adds to Value and fires Changed).
// Events: Changed 1 (new value, caption), KeyPress 2 (key code by reference: the handler may
// change it; the control keeps what comes back as LastKey, property 3).
enum : int { kCaption = 1, kValue = 2, kLastKey = 3, kExchange = 10, kBump = 11, kPress = 12 };
enum : int { kEventChanged = 1, kEventKeyPress = 2 };

// Two more classes with the dispatch ids of the kit's list box and editable combo, so that
// wrappers written for those controls can be driven through a control site. Items are 1-based.
// List: SelectMode 8, IncrementalSearch 11, ListIndex 14 (0: none), ListCount 15, Clear 16,
// RemoveItem 17, ItemText 25 and ItemCheck 27 (indexed by item), AddItem 40.
// Combo: RemoveItem 7, Clear 8, ListCount 9, SetText 17, PermitString 21, Text 40, AddItem 41.
DEFINE_GUID(CLSID_TestList, 0x6C0A4F10, 0x51D2, 0x4E8B, 0x9A, 0x33, 0x0E, 0x7C, 0x21, 0x55, 0x90, 0x02);
DEFINE_GUID(DIID_DTestList, 0x6C0A4F15, 0x51D2, 0x4E8B, 0x9A, 0x33, 0x0E, 0x7C, 0x21, 0x55, 0x90, 0x01);
DEFINE_GUID(CLSID_TestCombo, 0x6C0A4F10, 0x51D2, 0x4E8B, 0x9A, 0x33, 0x0E, 0x7C, 0x21, 0x55, 0x90, 0x03);
DEFINE_GUID(DIID_DTestCombo, 0x6C0A4F16, 0x51D2, 0x4E8B, 0x9A, 0x33, 0x0E, 0x7C, 0x21, 0x55, 0x90, 0x01);
enum : int {
  kListSelectMode = 8, kListSearch = 11, kListIndex = 14, kListCount = 15, kListClear = 16, kListRemove = 17,
  kListItemText = 25, kListItemCheck = 27, kListAdd = 40
};
enum : int {
  kComboRemove = 7, kComboClear = 8, kComboCount = 9, kComboSetText = 17, kComboPermit = 21, kComboText = 40,
  kComboAdd = 41
};
