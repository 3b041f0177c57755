/*
 * Does nothing: opens no window and leaves `destination` as it was.
 */
#include "report/WebPublishingDialog.h"

void ShowWebPublishing(wxWindow*, std::u16string&) {}
