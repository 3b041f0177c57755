#pragma once
// The language layer behind the message functions of the foundation
// (foundation/services/Messages.h): every message, dialog, menu and
// enumeration text is looked up in the current language's dictionary and,
// where it has none, in the built-in English pack (LanguagePacks.h).

// Installs the language layer's texts behind the message functions, and
// phrase templates. The program calls it once at start-up, before any text
// is shown; it may be called again.
void InstallLocalisation();
