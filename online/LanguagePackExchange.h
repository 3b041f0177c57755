#pragma once
// Exchanging the current language's pack with the web service: fetching a
// newer pack ("LanguagePackGet"), sending the translator's edits
// ("LanguagePackUpdate") and the completion status of every language
// ("LanguagePackListing").
//
// The user's permissions are two bits of "OptionalDialogs": downloads
// without asking and uploads without asking. Until a bit is set the user is
// asked, once per run (Yes sets the bit, No stops the asking for this run,
// Cancel asks again next time).
//
// Nothing good is ever lost:
// - a pack received from the service is parsed into a dictionary of its own
//   first; only a pack that parses with the pack's root is made current,
//   saved and recorded in the cache index. Anything else leaves the pack file
//   and the dictionary in force as they were, and the error is shown;
// - a pack with edits not yet sent (its tree marked edited, or its file
//   changed after the download: version below 0) is a pending upload: a
//   request for a newer pack turns into the upload offer, so the edits are
//   never replaced without the user being asked.
//
// Main thread only (it asks questions and replaces the current dictionary).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// "OptionalDialogs" bits of the exchange.
inline constexpr uint32_t kOptionalLanguageListing = 0x100;
inline constexpr uint32_t kOptionalPackDownloads = 0x200;
inline constexpr uint32_t kOptionalPackUploads = 0x800;

// Packs of at most this many bytes of text are not offered for upload (they
// are saved locally).
inline constexpr size_t kPackUploadThreshold = 300;

inline constexpr char kOpLanguagePackGet[] = "LanguagePackGet";
inline constexpr char kOpLanguagePackUpdate[] = "LanguagePackUpdate";
inline constexpr char kOpLanguagePackListing[] = "LanguagePackListing";

// What an exchange did, apart from its error code (0 also when nothing was
// done).
enum class PackExchangeOutcome {
  kNothingToDo,     // English, or no pending edit to upload
  kDeclined,        // the user answered No or Cancel
  kNotAllowed,      // no permission and no question this run: nothing sent
  kSavedLocally,    // the edits were kept on this computer only
  kUploaded,        // the service took the edits
  kDownloaded,      // a newer pack replaced the current one
  kAlreadyCurrent,  // the service has nothing newer
  kFailed,          // the call failed; the error was shown
  kPackRefused,     // the pack received did not parse; the old one stays
};
const char* PackExchangeOutcomeName(PackExchangeOutcome outcome);

// The flags of this run (not stored).
struct LanguagePackRunFlags {
  bool askedDownload = false;
  bool askedUpload = false;
  bool choosingFromMenu = false;  // set while the Language menu chooses
};
LanguagePackRunFlags& LanguagePackRun();

// What the exchange needs from the windows, installed at start-up: the
// windows' texts translated again after a new pack came, and the account
// prompt of an upload (the pack options in upload mode; true when the user
// confirmed an account).
struct LanguagePackExchangeHooks {
  std::function<void()> retranslateWindows;
  std::function<bool()> askAccount;
};
void SetLanguagePackExchangeHooks(LanguagePackExchangeHooks hooks);

// Runs the operation for the current language. Returns the error code of
// the call (0 on success or when nothing was done); outcome (when given)
// receives what was done.
uint32_t LanguagePackExchange(const char* operation, PackExchangeOutcome* outcome = nullptr);

// One language of the service's listing.
struct LanguageListingRow {
  std::string code;
  int32_t completion = 0;  // percent
  int32_t version = 0;
};
// Sends "LanguagePackListing" and returns the rows of its answer (rows
// without a valid code are dropped). 0 or the error, which is shown with
// the completion-status lead.
uint32_t FetchLanguageListing(std::vector<LanguageListingRow>& rows);
// The last listing fetched in this run.
const std::vector<LanguageListingRow>& LastLanguageListing();
