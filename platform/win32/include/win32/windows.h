// Everything of the platform layer's kernel side.
#pragma once

#include "win32/types.h"
#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/handles.h"
