/*
 * Refills a combo box with the name previews, keeping each preview's index as item data because
 * row numbers need not match it.
 */
#include "controls/NameFormatCombo.h"

#include "controls/ComboHelpers.h"
#include "foundation/text/Unicode.h"

void FillNameFormatCombo(const NameParts& parts, HWND combo) {
  ComboResetContent(combo);
  for (const NameFormatPreview& preview : NameFormatPreviews(parts))
    ComboAddText(combo, Utf8ToU16(preview.text), preview.index);
}

void FillNameFormatCombo(HWND combo) { FillNameFormatCombo(NameFormatSampleParts(), combo); }
