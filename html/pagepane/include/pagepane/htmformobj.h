// Forms and their controls as page scripts see them: registration with the engine and the
// form and control events.
#pragma once

#include "pagepane/api.h"
#include "win32/windows.h"

class CHtmForm;
class CHtmFormControl;

// The form and its controls made known to the engine as the parser adds them (nothing without
// scripting).
PAGEPANE_API void HtmRegisterScriptForm(CHtmForm* form);
PAGEPANE_API void HtmRegisterScriptElement(CHtmForm* form, CHtmFormControl* control);
// A form event (the form's code 8 submit, 7 reset) run by the engine: its result (0 cancels);
// 1 without scripting.
PAGEPANE_API int HtmRunScriptFormEvent(CHtmForm* form, int code, const char* text);
// A control event (3 blur, 4 click, 5 focus, 6 change) run by the engine.
PAGEPANE_API int HtmRunScriptElementEvent(CHtmFormControl* control, int code, const char* text);
// The type name the engine knows the control by ("select-multiple" for a SELECT of several).
PAGEPANE_API const char* HtmScriptTypeName(CHtmFormControl* control);
// The option of the index of a SELECT made known to the engine under the select's object
// (nothing without scripting or before the select belongs to a form).
PAGEPANE_API void HtmRegisterScriptOption(CHtmFormControl* select, LONG option, const char* text);
