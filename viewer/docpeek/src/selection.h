// The text of a viewer's selection (kept apart from the control's headers: the data-object
// and control declarations of the layer do not meet in one unit).
#pragma once

#include <string>

struct IDataObject;

namespace docpeek {

// The data object's CF_TEXT in global memory (content aspect, all pages) as UTF-16; empty when
// it offers none or the text is no CP932.
std::u16string SelectionText(IDataObject* data);

}  // namespace docpeek
