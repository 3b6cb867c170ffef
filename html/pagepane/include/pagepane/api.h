// How pagepane marks what it exports.
#pragma once

#include "win32/types.h"

#define PAGEPANE_API PEL_EXPORT
