#pragma once
// The FTP and web-service transfers of CFileStorage (IStorageTransfers),
// over the program's own connections: FTP through libcurl in passive mode,
// the service through its SOAP operations and its upload address.
//
// Whatever a server lists is checked before it becomes an entry: a name that
// is empty, ".", "..", holds a separator or a control character, or starts
// with a drive letter is refused (and logged), so that no later write or
// read built from a listing can leave the target.

#include <cstdint>
#include <string_view>

class CFileStorage;
class IStorageTransfers;

// Installs the transfers into the storage's slot (once).
void InstallStorageTransfers();
IStorageTransfers& GetOnlineStorageTransfers();

// From any thread: ends the FTP transfer the storage is running at once
// (its write fails with 12017, so nothing of it is taken as written) and
// refuses the later ones the same way, until ResumeStorageTransfers; a
// cancelled publication so stops whatever the server does. The storage must
// stay alive meanwhile. Nothing for the other kinds.
void CancelStorageTransfers(const CFileStorage& storage);
// Lets the storage's transfers run again (after a cancel, to end the
// publication: the cache remembers what did arrive).
void ResumeStorageTransfers(const CFileStorage& storage);

// Whether a name a server listed may become an entry (see above).
bool IsSafeListedName(std::u16string_view name);

// The error of a failed FTP write as the publishing reports it: 5 (refused,
// a 550 reply), 32 (busy, 450), 54 (the connection dropped, 421 or 426),
// 112 (no room, 452 or 552) and the transport's own failures (cancel,
// timeout, no connection) as they are; 29 (write fault) for anything else.
uint32_t FtpWriteError(uint32_t transportError, int32_t replyCode);
// The same for a read: 2 for a file the server does not have (550).
uint32_t FtpReadError(uint32_t transportError, int32_t replyCode);
