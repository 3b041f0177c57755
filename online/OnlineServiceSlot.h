#pragma once
// The online services as the lower layers reach them (foundation/services/
// OnlineServices.h): FTP and HTTP connections as handles, and one web-service
// call by operation name and parameters. The program's start-up installs
// them; the features of later parts (synchronisation digests, file-version
// dialogs, downloads into the cache, attachments, database storage) answer
// "not available" here until they exist.

#include <cstdint>
#include <string>

class InternetConnection;

// Installs the services into the foundation's slot (once; again changes
// nothing).
void InstallOnlineServices();

// The "/server=" switch of the command line: the web service's address for
// this run ("http://127.0.0.1:8080/ws/", "https://host/"). Empty: the
// service's own host over https.
void SetServiceAddress(const std::string& address);

// The connection behind a handle the installed services gave out (FtpConnect,
// HttpConnect), or null when it is not one of theirs or was closed.
InternetConnection* FindInternetConnection(uintptr_t handle);
