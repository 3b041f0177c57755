/*
 * Brings the current language pack and the web service into step, and fetches the service's
 * listing of all packs. An exchange first picks a direction from the pack's own state, so unsent
 * edits turn a request for a newer pack into an upload. It then settles permission, sends the
 * request, and either installs the pack found in the answer or only adopts the version number
 * given there. The hooks, the run flags and the last listing are process-wide statics without
 * locks, so the calls belong on one thread. The hooks should be installed before the first
 * exchange, since an empty one is skipped or replaced by a default.
 */
#include "online/LanguagePackExchange.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/services/ErrorInfo.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "localisation/LanguageDictionary.h"
#include "localisation/LanguagePacks.h"
#include "localisation/PhraseTemplate.h"
#include "online/OnlineWindowHooks.h"
#include "online/WebRequest.h"
#include "online/WebService.h"
#include "platform/Errors.h"
#include "platform/WinTypes.h"

namespace {

LanguagePackExchangeHooks& ExchangeHooks() {
  static LanguagePackExchangeHooks hooks;
  return hooks;
}

std::vector<LanguageListingRow>& ListingStore() {
  static std::vector<LanguageListingRow> rows;
  return rows;
}

// Codes come from the service: only what can be a pack's file name.
bool IsPlainLanguageCode(const char* code) {
  // A dot or slash fails the test, so a code cannot lead to another folder or add an extension:
  // "pt-BR" passes, "../x" does not. Null and empty are refused too.
  if (!code || !*code) return false;
  size_t n = 0;
  for (const char* p = code; *p; ++p, ++n) {
    const char c = *p;
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return n <= static_cast<size_t>(kLanguageCodeMax);
}

// The lead of a failed exchange: "Unable to <phrase> language pack".
std::u16string ExchangeLead(bool upload, const std::string& name) {
  const char* templ = ActiveDictionary().GetMessage("_msgLangPackError0");
  std::u16string phrase;
  if (templ) {
    const std::u16string wide = Utf8ToU16(templ);
    const FormatArg args[] = {FormatArg(u"U"), FormatArg(nullptr)};
    std::u16string error;
    // Uploads evaluate the template with count 1 and one argument, downloads with count 0 and
    // none. A result of -2 drops whatever was built, so the fixed English phrase below takes over.
    if (EvaluatePhraseTemplate(phrase, wide, upload ? 1 : 0, FormatArgs(args, upload ? 1 : 0), &error) == -2)
      phrase.clear();
    phrase = ResolvePhraseMarkers(phrase);
  }
  if (phrase.empty()) phrase = upload ? u"update (upload) the" : u"get the latest";
  return u"Unable to " + phrase + u" " + Utf8ToU16(name.c_str()) + u" language pack";
}

void ShowExchangeError(ErrorInfo& error, const std::u16string& lead) {
  ShowMessageLog();
  MessageLogAppendKind(6, lead.c_str());
  MessageLogAppendNewLine();
  ReportErrorToLog(error, nullptr);
  ShowMessageLog();
}

void ProgressLine(const char* format, const std::string& name) {
  // The converted name needs a variable of its own, because the log call gets only a pointer into
  // it.
  const std::u16string wide = Utf8ToU16(name.c_str());
  MessageLogPrintf(0, format, wide.c_str());
}

// Asks Yes/No/Cancel once per run unless the permission bit is set. True
// when the operation may go ahead.
bool MayProceed(uint32_t bit, bool& asked, const std::u16string& question, PackExchangeOutcome& outcome) {
  // The stored permission is tested before the run's flag, so a set bit lets the operation through
  // without a box. The outcome is written only when the result is false. After No, the next call
  // gives kNotAllowed without asking; after Cancel it asks again.
  if (GetOptionalDialogs() & bit) return true;
  if (asked) {
    outcome = PackExchangeOutcome::kNotAllowed;
    return false;
  }
  const int answer = AppMessageBox(MB_YESNOCANCEL | MB_ICONQUESTION, question);
  if (answer == IDYES) {
    // The bits are read afresh and only this one is added, which keeps the other permissions.
    SetOptionalDialogs(GetOptionalDialogs() | bit);
    asked = true;
    return true;
  }
  if (answer == IDNO) asked = true;
  outcome = PackExchangeOutcome::kDeclined;
  return false;
}

std::u16string Directive(const char* format, const std::string& name) {
  TextBuffer text;
  // The name is passed three times, so a format may hold up to three "#U"; the questions below use
  // two.
  AppendFormatToWide(text, format, name.c_str(), name.c_str(), name.c_str());
  // The buffer's length is in bytes, while the string counts UTF-16 units: 10 bytes make 5 units.
  return std::u16string(text.GetWideChars(), static_cast<size_t>(text.GetLength() / 2));
}

// Saves the current pack's text and records it in the cache index.
uint32_t SaveCurrentPack(CLanguageDictionary& pack) {
  TextBuffer text;
  pack.WriteText(text);
  return WriteLanguageCache(text);
}

// Makes a pack received from the service current, saved and recorded; a
// pack that does not parse changes nothing.
uint32_t TakeReceivedPack(const char* packText, const std::string& code, int32_t version, ErrorInfo& error) {
  auto received = std::make_unique<CLanguageDictionary>(&DefaultDictionary());
  const size_t length = std::strlen(packText);
  if (!received->Load(packText, length, error)) {
    // The caller recognises a refused pack by the code in the error object, so a failed load must
    // never leave it at 0.
    if (!error.GetCode()) error.SetCode(err::InvalidData);
    return error.GetCode();
  }
  received->SetCode(code.c_str());
  received->SetVersion(version);
  // Ownership passes on here. A pointer to the previous dictionary must not be used after this,
  // and the exchange returns without touching its own again.
  SetCurrentDictionary(std::move(received));
  TextBuffer bytes;
  // The cache gets the text exactly as received, not a rewritten tree. If writing fails, the new
  // pack is still in force and the windows are still retranslated; only the returned code tells.
  bytes.Assign(packText, static_cast<int32_t>(length));
  const uint32_t saved = WriteLanguageCache(bytes);
  if (ExchangeHooks().retranslateWindows) ExchangeHooks().retranslateWindows();
  return saved;
}

int32_t ParseVersion(const char* text, int32_t fallback) {
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // The whole text must be a number: "12" gives 12, while "12a" gives the fallback, as do null and
  // empty text.
  return end && *end == 0 ? static_cast<int32_t>(value) : fallback;
}

}  // namespace

const char* PackExchangeOutcomeName(PackExchangeOutcome outcome) {
  switch (outcome) {
    case PackExchangeOutcome::kNothingToDo: return "nothing to do";
    case PackExchangeOutcome::kDeclined: return "declined";
    case PackExchangeOutcome::kNotAllowed: return "not allowed";
    case PackExchangeOutcome::kSavedLocally: return "saved locally";
    case PackExchangeOutcome::kUploaded: return "uploaded";
    case PackExchangeOutcome::kDownloaded: return "downloaded";
    case PackExchangeOutcome::kAlreadyCurrent: return "already current";
    case PackExchangeOutcome::kFailed: return "failed";
    case PackExchangeOutcome::kPackRefused: return "pack refused";
  }
  return "?";
}

LanguagePackRunFlags& LanguagePackRun() {
  static LanguagePackRunFlags flags;
  return flags;
}

void SetLanguagePackExchangeHooks(LanguagePackExchangeHooks hooks) { ExchangeHooks() = std::move(hooks); }

uint32_t LanguagePackExchange(const char* operation, PackExchangeOutcome* outcomeOut) {
  PackExchangeOutcome outcome = PackExchangeOutcome::kNothingToDo;
  // Captures the outcome by reference and stores it at the moment of the call, so each path must
  // set its outcome before finishing.
  auto finish = [&](uint32_t code) {
    if (outcomeOut) *outcomeOut = outcome;
    return code;
  };
  CLanguageDictionary* pack = EditCurrentDictionary();
  const char* translation = GetTranslationCode();
  if (!pack || !translation || XmlNamesEqual(pack->GetCode(), "EN")) return finish(0);
  const std::string code = pack->GetCode();
  const std::string name = GetCurrentLanguageName();
  LanguagePackRunFlags& run = LanguagePackRun();
  // Edits not yet sent are never replaced by a download: they are offered.
  const bool pendingUpload = pack->GetVersion() < 0 || pack->IsEdited();
  // With version -1 a get request becomes an update. An update request for an unedited pack at
  // version 7 also counts as an upload, but ends just below with nothing sent.
  const bool upload = pendingUpload || XmlNamesEqual(operation, kOpLanguagePackUpdate);
  WebRequest request;
  request.Begin(upload ? kOpLanguagePackUpdate : kOpLanguagePackGet);
  request.AddParam("Lang", code.c_str());
  request.AddParamInt("Version", pack->GetVersion());
  if (upload) {
    if (!pendingUpload) return finish(0);
    // Must come before the text is written, so that the text carries the number. Zero and negative
    // versions are local states and are not put into the document.
    if (pack->GetVersion() > 0)
      pack->EditDocument().SetAttribute(pack->EditRoot(), "Version", std::to_string(pack->GetVersion()).c_str());
    TextBuffer text;
    pack->WriteText(text);
    bool allowed = (GetOptionalDialogs() & kOptionalPackUploads) != 0;
    // Without the permission bit, a text of 300 bytes is saved locally with no question, while 301
    // bytes bring the question up. With the bit set, the size does not matter.
    if (!allowed && !run.askedUpload && static_cast<size_t>(text.GetLength()) > kPackUploadThreshold) {
      const std::u16string question = Directive(
          "You have made changes to the #U language pack.\n\nWould you like to upload your modifications of the "
          "#U language pack to the Zarquel web site, so that every user of Zarquel benefits from them?",
          name);
      allowed = MayProceed(kOptionalPackUploads, run.askedUpload, question, outcome);
    }
    if (!allowed) {
      // Kept here, still marked as not sent (a version below 0).
      const uint32_t saved = SaveCurrentPack(*pack);
      // The edited mark goes only once the file is written. Version -1 then keeps the pack
      // pending, so the next exchange offers it again; after a failed save the old marks stay.
      if (saved == 0) {
        pack->ClearEdited();
        pack->SetVersion(-1);
      }
      // A refusal already recorded by the question stays kDeclined; this covers the cases where
      // nothing was asked.
      if (outcome == PackExchangeOutcome::kNothingToDo) outcome = PackExchangeOutcome::kSavedLocally;
      return finish(saved);
    }
    request.AddParam("LanguagePack", text.CStr());
    ProgressLine("Sending the changes of the #W language pack to the Zarquel web site...\n", name);
  } else {
    if (!(GetOptionalDialogs() & kOptionalPackDownloads)) {
      // No question comes up after an earlier No in this run, or while the translation is not in
      // force. The result is 0, and only the outcome shows that nothing was sent.
      if (run.askedDownload || !IsTranslationInForce()) {
        outcome = PackExchangeOutcome::kNotAllowed;
        return finish(0);
      }
      const char* format =
          run.choosingFromMenu
              ? "You have chosen to display Zarquel in #U.  We are making frequent revisions to our language packs "
                "and we recommend downloading the latest update.\n\nWould you like Zarquel to connect on the "
                "Internet and check if an update of the #U language pack is available?"
              : "You have chosen to translate Zarquel in #U.  Zarquel can download an existing language pack which "
                "can save you a lot of time.\n\nWould you like Zarquel to connect on the Internet and check if the "
                "#U language pack is already available?";
      if (!MayProceed(kOptionalPackDownloads, run.askedDownload, Directive(format, name), outcome))
        return finish(0);
    }
    ProgressLine("Checking the Zarquel web site for a newer #W language pack...\n", name);
    request.End();
  }
  // Declared after the questions and alive until the return, so it spans both the call and the
  // handling of its answer.
  OnlineBusyCursor busy;
  WebServiceCall call;
  call.SetStatusMode(-1);
  uint32_t result = 0;
  if (upload) {
    PasswordCallback prompt = [] {
      // The hook is looked up when the login asks for it; without one, the standard password
      // prompt serves.
      if (ExchangeHooks().askAccount) return ExchangeHooks().askAccount();
      return PromptPasswordForAccount();
    };
    result = SendWithLogin(request, prompt, call);
  } else {
    result = call.Invoke(request);
  }
  if (result != 0) {
    outcome = PackExchangeOutcome::kFailed;
    // An error already reported during the call is not shown a second time.
    if (!call.Error().IsReported()) ShowExchangeError(call.Error(), ExchangeLead(upload, name));
    return finish(result);
  }
  // An answer without a readable number keeps the pack's own version.
  const int32_t version = ParseVersion(call.GetResultText("CurrentVersion"), pack->GetVersion());
  const XmlNode* received = call.GetResultElement("LanguagePack");
  // An upload can be answered with a pack as well; that pack then replaces the edited one.
  if (received && received->value && *received->value) {
    ErrorInfo parseError;
    const uint32_t taken = TakeReceivedPack(received->value, code, version, parseError);
    // The error object, not the returned code, marks a refusal: a pack that parsed but could not
    // be saved also returns non-zero, yet is in force.
    if (parseError.GetCode()) {
      // The pack in force and its file stay as they were.
      outcome = PackExchangeOutcome::kPackRefused;
      ShowExchangeError(parseError, ExchangeLead(upload, name));
      // The reported bit is only a marker inside the error object, so it is masked out to give the
      // caller the plain number.
      return finish(parseError.GetCode() & ~ErrorInfo::kReportedBit);
    }
    outcome = upload ? PackExchangeOutcome::kUploaded : PackExchangeOutcome::kDownloaded;
    return finish(taken);
  }
  pack->SetVersion(version);
  if (!upload) {
    outcome = PackExchangeOutcome::kAlreadyCurrent;
    return finish(0);
  }
  XmlNode* root = pack->EditRoot();
  // Only a document that already has the attribute is updated. This precedes clearing the edited
  // mark and saving, so the file holds the new number and the change itself does not count as an
  // edit.
  if (root->GetAttribute("Version"))
    pack->EditDocument().SetAttribute(root, "Version", std::to_string(version).c_str());
  pack->ClearEdited();
  outcome = PackExchangeOutcome::kUploaded;
  return finish(SaveCurrentPack(*pack));
}

uint32_t FetchLanguageListing(std::vector<LanguageListingRow>& rows) {
  // Emptied first, so a failed call leaves the caller no rows, while the stored listing keeps the
  // last successful answer.
  rows.clear();
  WebRequest request;
  request.Begin(kOpLanguagePackListing);
  request.End();
  MessageLogPrintf(0, "Asking the Zarquel web site how complete each language pack is...\n");
  OnlineBusyCursor busy;
  WebServiceCall call;
  call.SetStatusMode(-1);
  const uint32_t result = call.Invoke(request);
  if (result != 0) {
    ShowExchangeError(call.Error(), u"Unable to get the completion status of the language packs");
    return result;
  }
  // An answer without a result element gives an empty listing and still counts as success.
  for (const XmlNode* n = call.GetResult() ? call.GetResult()->firstChild : nullptr; n; n = n->next) {
    const char* lang = n->GetChildValue("Lang");
    if (!lang) lang = n->GetAttribute("Lang");
    // This also drops rows with no code at all, which must happen before the null pointer could
    // reach a std::string.
    if (!IsPlainLanguageCode(lang)) continue;
    // A value may be a child element or an attribute, and the child wins. Missing or malformed
    // numbers become 0: "85" gives 85, "85%" gives 0.
    auto field = [&](const char* key) {
      const char* text = n->GetChildValue(key);
      if (!text) text = n->GetAttribute(key);
      return ParseVersion(text, 0);
    };
    rows.push_back({lang, field("Completion"), field("Version")});
  }
  ListingStore() = rows;
  return 0;
}

// The reference is to the shared store, whose contents change with the next successful fetch; copy
// the rows to keep them.
const std::vector<LanguageListingRow>& LastLanguageListing() { return ListingStore(); }
