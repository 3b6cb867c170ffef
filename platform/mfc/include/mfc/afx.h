// The non-window classes of the class library.
#pragma once

#include "win32/windows.h"
#include "mfc/string.h"
#include "mfc/object.h"
#include "mfc/time.h"
#include "mfc/file.h"
#include "mfc/archive.h"
#include "mfc/coll.h"
#include "mfc/msgmap.h"
#include "mfc/sync.h"

