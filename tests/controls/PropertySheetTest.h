#pragma once
// Running an object's property sheet in a window test: the sheet opens
// modally, `body` acts inside its modal run as a user would, and a sheet the
// body leaves open is cancelled.

#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <functional>

#include "controls/DialogBase.h"
#include "document/base/RuntimeObject.h"
#include "support/ModalDialogs.h"
#include "support/WxTest.h"

namespace sheettest {

// The sheet's answer (kSheetOk, kSheetCancel).
inline int RunSheet(wxWindow* parent, CZarqObject& object, const std::function<void(CPropertySheetBase&)>& body) {
  testsupport::ModalDialogs dialogs;
  dialogs.Queue([&](wxDialog& dialog) {
    auto* sheet = dynamic_cast<CPropertySheetBase*>(&dialog);
    ASSERT_NE(sheet, nullptr);
    testsupport::PumpEvents(30);
    body(*sheet);
    testsupport::PumpEvents(20);
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  });
  return object.ShowProperties(0, parent, nullptr);
}

// The sheet's first page of that class, or null.
template <class Page>
Page* FindPage(CPropertySheetBase& sheet) {
  for (int i = 0; i < sheet.GetPageCount(); ++i)
    if (auto* page = dynamic_cast<Page*>(sheet.GetPage(i))) return page;
  return nullptr;
}

}  // namespace sheettest
