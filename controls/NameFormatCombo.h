#pragma once
// The name-format lists of the individual's sheets: every preset shown as
// the name it makes, with the preset's index as the item's data.

#include "objects/individuals/NameFormats.h"
#include "platform/WindowHandle.h"

// Empties the combo and adds the presets formatted with `parts`, in the
// order the lists offer them; an empty name is left out and a name met
// before is offered once, under the first preset that makes it.
void FillNameFormatCombo(const NameParts& parts, HWND combo);
// The same with the sample parts "First", "Middle", "Last"...
void FillNameFormatCombo(HWND combo);
