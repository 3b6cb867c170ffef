// The text viewer "PL.TextViewer.1": an own viewer (IViewerObject, IViewerOptions,
// IViewerHighlight) of plain text. From a file it shows the file's text; from a document set
// of the search-session server it reads the current document's text (DS "Text") and the
// query's terms (DS "QueryTerms", tab-separated). Sentences end at "。", "．", "！", "？" and
// at line ends; the summary sentences are the ones holding most occurrences of the terms
// (ties: the earlier), as many as the count set, else the ratio of all sentences (at least 1).
// A copy puts the whole text, or the selection (nothing or all of it), on the clipboard as
// CF_TEXT with CR LF line ends.
#pragma once

#include "com/guid.h"

// {6F3B2C10-5E7A-4D21-9B3C-1A2E4F6D8C01}, vessel's VESSEL_TEXT_VIEWER_CLSID.
DEFINE_GUID(CLSID_TextViewer, 0x6F3B2C10, 0x5E7A, 0x4D21, 0x9B, 0x3C, 0x1A, 0x2E, 0x4F, 0x6D, 0x8C, 0x01);
inline constexpr char kTextViewerProgId[] = "PL.TextViewer.1";
// The window class of the viewer's window (a child of the control's view window).
inline constexpr char kTextViewerWindowClass[] = "PlTextViewerView";
