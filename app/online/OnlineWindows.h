#pragma once
// Installs what the online services show through the program's windows
// (online/OnlineWindowHooks.h): the wait cursor and the windows about a
// document of another version. Called by the program's start-up.

void InstallOnlineWindowHooks();
