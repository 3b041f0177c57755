#pragma once
// The Web Publishing dialog (240): the user's saved web connections (FTP
// sites and the web service), the fields of the one being edited, and the
// checks of its directory before it is kept. The Report Generator sheet
// opens it from its "Web Publishing" button.

#include <string>

class wxWindow;

// Shows the dialog modally over `parent`. On entry `destination` is the
// report's current destination (a connection text, or empty); on OK it is
// the connection text the user chose, which is also kept first in the list
// of saved connections. Cancel leaves it as it was.
void ShowWebPublishing(wxWindow* parent, std::u16string& destination);
