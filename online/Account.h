#pragma once
// The web-service account of the user: an email (at most 100 UTF-16
// characters), a password (at most 32) and whether the password is kept.
//
// The account lives in memory for the run and is loaded from the user's own
// settings ("Account" section) the first time it is needed. The password is
// stored with every UTF-16 unit XORed with 0x5A: that is the stored format,
// not a protection; what protects it is that the settings file holding it is
// the user's alone (mode 0600, set by SaveAccount). A machine-wide settings
// file is read for the email only, and nothing is ever written there.
//
// The account is used from the main thread; a lock keeps a worker that
// reads it (report publishing) from seeing half a change.

#include <cstdint>
#include <string>

inline constexpr const char* kAccountSection = "Account";
inline constexpr int32_t kMaxAccountEmail = 100;
inline constexpr int32_t kMaxAccountPassword = 32;

// Reads the stored email and password once per run, each only when none is
// in memory. Remember-password is set when a password was stored.
void LoadAccount();
// The email (loaded first when needed) and the password in memory.
std::u16string GetAccountEmail();
std::u16string GetAccountPassword();
bool GetRememberPassword();
void SetRememberPassword(bool remember);
// Empties the password in memory, so that the next request asks for it.
void ForgetPassword();
// Stores the email when it differs from the one in memory; 0 or the error.
uint32_t SaveAccountEmail(const char16_t* email);
// Stores the email and the password (the password only when remember is
// set; else an empty text) and makes the settings file private (0600).
// Both go into memory at once. 0 or the error of writing the settings.
uint32_t SaveAccount(const char16_t* email, const char16_t* password);
// An account setting of the user ("Computer", "FirstName"...), at most
// `maxUnits` characters; empty when missing.
std::u16string ReadAccountSetting(const char* name, int32_t maxUnits);
uint32_t WriteAccountSetting(const char* name, const char16_t* text);
// Forgets everything in memory (email, password, loaded flag); tests and a
// change of the settings folder use it.
void ResetAccountInMemory();

// The stored form of a password and back (UTF-16 units XORed with 0x5A,
// little-endian bytes): a format, not a protection.
std::string ScramblePassword(const std::u16string& password);
std::u16string UnscramblePassword(const std::string& stored);
