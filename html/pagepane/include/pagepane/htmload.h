// The loading road of the HTML control, whole: frame nodes with their load lists, the loaders
// that the access manager feeds, the handle table that carries objects across threads in posted
// messages, the page stream through which the control feeds pages it makes itself, and the file
// sink of embedded resources; each part has a header of its own.
#pragma once

#include "pagepane/htmfilesink.h"
#include "pagepane/htmframenode.h"
#include "pagepane/htmhandles.h"
#include "pagepane/htmloader.h"
#include "pagepane/htmloadlist.h"
#include "pagepane/htmpagestream.h"
