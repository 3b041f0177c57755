#pragma once
// The document's tag commands: the Tag Editor and the Tag Definitions.

class CZarqDocument;

// Runs the command (kCmdTagEditor or kCmdTagDefinitions) on the document;
// false for another command.
bool RunTagCommand(CZarqDocument& document, int command);
