#pragma once
// What the Web Publishing dialog and a report's run share, without a
// window: the checks of a web directory, the address under which a
// published report is browsed, and the browser the program installs to open
// it.

#include <string>

#include "report/WebConnection.h"

// Whether a character may stand in a web directory without question.
bool IsSafeWebDirectoryChar(char16_t c);
std::u16string StripUnsafeWebDirectoryChars(const std::u16string& directory);
// The address under which the report will be browsed: for FTP
// "http://www." server (without "ftp." or "www.") "/" directory; for the
// service the publishing site, the user and the directory.
std::u16string WebConnectionUrl(const WebConnection& connection);
// The publishing site of the service (its host name).
std::u16string PublishingSiteHost();

// Opens an address in the user's browser; the program's start-up installs
// its link launcher (without it, nothing opens).
using WebBrowseFn = void (*)(const std::u16string& url);
WebBrowseFn SetWebPublishingBrowser(WebBrowseFn browse);
// Opens a published report's page (a file or an address) the same way.
void BrowsePublishedReport(const std::u16string& url);
