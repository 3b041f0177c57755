#pragma once
// The Web Publishing dialog (240): the user's saved web connections (FTP
// sites and the web service), the fields of the one being edited, and the
// checks of its directory before it is kept; the Create Account dialog
// (1563) it opens; and the login prompt (1548) that asks for a password the
// connection was saved without. The Report Generator sheet opens the first
// from its "Web Publishing" button.

#include <cstdint>
#include <string>

#include "report/WebPublishing.h"

class wxWindow;

inline constexpr uint32_t kWebPublishingDialogId = 240;
inline constexpr uint32_t kCreateAccountDialogId = 1563;
inline constexpr uint32_t kPublishLoginDialogId = 1548;

// Controls of dialog 240.
inline constexpr int32_t kWebServiceRadioId = 2401;
inline constexpr int32_t kWebFtpRadioId = 2402;
inline constexpr int32_t kWebServerId = 2403;
inline constexpr int32_t kWebPortId = 2404;
inline constexpr int32_t kWebDirectoryId = 2405;
inline constexpr int32_t kWebUserLabelId = 2406;
inline constexpr int32_t kWebUserId = 2407;
inline constexpr int32_t kWebPasswordId = 2408;
inline constexpr int32_t kWebSavePasswordId = 2409;
inline constexpr int32_t kWebCreateAccountId = 2410;
inline constexpr int32_t kWebUrlId = 2411;
inline constexpr int32_t kWebBrowseLinkId = 2412;
inline constexpr int32_t kWebTipsLinkId = 2413;
inline constexpr int32_t kWebLoginLinkId = 2414;
inline constexpr int32_t kWebAddId = 2415;
inline constexpr int32_t kWebRemoveId = 2416;
inline constexpr int32_t kWebListId = 2417;
// Controls of dialog 1563.
inline constexpr int32_t kAccountEmailFieldId = 2420;
inline constexpr int32_t kAccountUserFieldId = 2421;
inline constexpr int32_t kAccountAddressId = 2422;
// Controls of dialog 1548.
inline constexpr int32_t kLoginServerId = 2430;
inline constexpr int32_t kLoginUserId = 2431;
inline constexpr int32_t kLoginUrlId = 2432;
inline constexpr int32_t kLoginPasswordId = 2433;

// Shows the dialog modally over `parent`. On entry `destination` is the
// report's current destination (a connection text, or empty); on OK it is
// the connection text the user chose (with its password, for this run),
// which is also kept first in the list of saved connections. Cancel leaves
// it as it was. `reportName` names the default directory on the service.
void ShowWebPublishing(wxWindow* parent, std::u16string& destination, const std::u16string& reportName = u"");

// The Create Account dialog: an email and a user name, the account made on
// the service for publishing. True when it was made; `user` then holds the
// name the service gave.
bool ShowCreatePublishingAccount(wxWindow* parent, std::u16string& user, const std::u16string& directory);

// The login prompt: the connection's server, user and address shown, its
// password asked. True on OK (the password then in `connection`).
bool AskPublishingPassword(wxWindow* parent, WebConnection& connection);
