#pragma once
// The document type on the user's desktop (freedesktop conventions, under
// $XDG_DATA_HOME, else ~/.local/share): the application's desktop entry,
// the MIME type "application/x-zarquel" for "*.zql" and its icons in the
// hicolor theme. Installing writes exactly these files and refreshes the
// desktop's caches of that folder; removing deletes exactly them (and
// nothing a user or another program put there) and refreshes the caches.

#include <string>
#include <vector>

inline constexpr char kDocumentMimeType[] = "application/x-zarquel";

// The data folder the files go to.
std::string UserDataHome();
// The files the document type consists of, relative to the data folder.
std::vector<std::string> ShellTypeFiles();

// Writes the files for the program at `programPath`; false (and the reason
// in `error`) when a file could not be written: what was written stays.
bool InstallShellTypes(const std::string& dataHome, const std::string& programPath, std::string& error);
// Removes the files; a file already gone is not an error.
bool UninstallShellTypes(const std::string& dataHome, std::string& error);
// Whether the desktop entry is there (the program registers the type at
// every start when it is missing).
bool AreShellTypesInstalled(const std::string& dataHome);
// The document type for this user and this program: written into the
// user's data folder when its desktop entry is missing, or always with
// `force` (the install switch). False, with the reason, when a file could
// not be written.
bool RegisterDocumentType(bool force, std::string& error);
