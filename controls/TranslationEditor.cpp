#include "controls/TranslationEditor.h"

bool OpenTranslationEditor(wxWindow& window) {
  (void)window;
  return false;
}
