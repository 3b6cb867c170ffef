// Everything of the platform layer's COM side.
#pragma once

#include "com/types.h"
#include "com/errors.h"
#include "com/guid.h"
#include "com/unknown.h"
#include "com/oleauto.h"
#include "com/storage.h"
#include "com/propset.h"
#include "com/filter.h"
#include "com/persist.h"
#include "com/runtime.h"
#include "com/server.h"
#include "com/dispatch.h"
