#pragma once
// What the program's controls reach through the start-up: the targets of
// the URL control (controls/UrlControl.h) and the document whose colours the
// colour palette lists (objects/lines/UsedColors.h).
//
// A URL control's target comes from dialogs and from documents written by
// other people, so it opens only what the desktop shows without running
// anything: web, ftp and mail addresses, a bare mail address (as "mailto:"),
// folders and files that cannot run as programs. A file that could run (an
// executable or a desktop entry) never opens from a link; any other scheme
// opens only after the user agreed. A relative path is looked up beside the
// active document, then in the program's data folder; one found in neither
// that starts with "www." is the web site. Every opening goes
// through the link launcher (app/LinkLauncher.h), with an argument vector.

#include <cstdint>
#include <string>

// 0, the error (2 not found, 5 a program refused), or 1223 when the user
// declined.
uint32_t OpenLinkTarget(const std::u16string& target, const std::string& documentFolder,
                        const std::string& dataFolder);
// The same beside the active view's document and in the program's data.
uint32_t OpenUrlControlTarget(const std::u16string& target);

// Installs the URL control's opener and the palette's document source.
void InstallControlLinks();
