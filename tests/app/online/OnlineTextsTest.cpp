// The words the online client shows come from the message dictionary: a
// language's text replaces them, the English pack and the built-in English
// agree, and a program without any dictionary still says them in English.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/online/AccountPasswordDialog.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/services/Messages.h"
#include "foundation/services/ScopedInstall.h"
#include "foundation/text/Unicode.h"
#include "online/WebService.h"
#include "support/FakeMessageTexts.h"

namespace {

// Reads each online text through the same function the program uses and compares it under
// different dictionaries: the one in place at the start, a fake translation, and none at all.
// Prompts give up their lead text through a recording callback that leaves it in this string;
// error texts come from describing a code. The dictionary is a global installation, so each
// replacement sits in its own scope and must end before the next comparison that expects the
// original.
std::string g_lead;

// Stands in for the password dialog: it keeps the lead text and returns false, so no window opens.
// A null lead is recorded as an empty string.
bool RecordLead(const char* lead) {
  g_lead = lead ? lead : "";
  return false;
}

// The lead text a prompt shows.
std::string LeadOf(bool (*prompt)()) {
  // The marker tells a prompt that never called the callback from one that passed an empty lead.
  g_lead = "<none>";
  const AccountPromptFn previous = SetAccountPasswordPrompt(&RecordLead);
  prompt();
  SetAccountPasswordPrompt(previous);
  return g_lead;
}

// Server codes as the answers fold them.
std::string ServerText(int32_t server) {
  // Server code 1012 is 0x3F4; adding 0x3000 gives 0x33F4, and the high bits make it 0x60033F4,
  // the value handed to DescribeErrorCode.
  return U16ToUtf8(DescribeErrorCode(0x6000000u | static_cast<uint32_t>(0x3000 + server)));
}

struct TextCase {
  const char* key;
  // A function and not a stored string, because the text has to be looked up again after each
  // change of dictionary.
  std::function<std::string()> shown;
  const char* english;
};

const TextCase kCases[] = {
    {"txtPasswordForAccount", [] { return LeadOf(&PromptPasswordForAccount); },
     "Zarquel needs your password to access your online account."},
    {"txtPasswordForProjectList", [] { return LeadOf(&PromptPasswordForProjectList); },
     "Zarquel needs your password to list the collaboration projects you are allowed to join."},
    {"txtPasswordForInvitations", [] { return LeadOf(&PromptPasswordForInvitations); },
     "Zarquel needs your password to determine if you have permission to send invitations to other users to join "
     "the collaboration project."},
    {"msgCertificateInvalid", [] { return U16ToUtf8(DescribeErrorCode(12038)); }, kCertificateErrorText},
    {"msgServerFileTooLarge", [] { return ServerText(1012); },
     "The file is too large; the maximum upload size is 100 MB per file"},
    {"msgServerVersionMissing", [] { return ServerText(1051); },
     "The requested version of Zarquel does not exist on the server; the versions that are still offered are "
     "listed on the Zarquel web site"},
    {"msgServerInviteDenied", [] { return ServerText(1201); },
     "You are not authorized to invite users.  You need to be a Moderator or Administrator to invite other users."},
    {"msgServerPromoteDenied", [] { return ServerText(1202); },
     "Permission Denied.  You need to be a Moderator or Administrator to promote other users."},
};

TEST(OnlineTexts, ShownFromTheDictionaryWithEnglishFallback) {
  for (const TextCase& c : kCases) {
    SCOPED_TRACE(c.key);
    // The English pack says what the built-in English says.
    EXPECT_EQ(c.shown(), c.english);
    {
      testsupport::FakeMessageTexts language;
      // The fake's keys join section and name with a bar, as in "Messages|msgServerFileTooLarge".
      language.texts[std::string("Messages|") + c.key] = std::string("Traduit: ") + c.key;
      EXPECT_EQ(c.shown(), std::string("Traduit: ") + c.key);
      // An empty translation is no text: the English stands.
      language.texts[std::string("Messages|") + c.key] = "";
      EXPECT_EQ(c.shown(), c.english);
    }
    // Lasts to the end of the loop pass; the next case then begins with the original dictionary,
    // which its first comparison needs.
    ScopedInstall<const IMessageTexts, SetMessageTexts> none{nullptr};
    EXPECT_EQ(c.shown(), c.english);
  }
}

TEST(OnlineTexts, ConnectionCodeTextsFollowTheDictionary) {
  int withText = 0;
  for (uint32_t code = 12000; code <= 12200; ++code) {
    SCOPED_TRACE(code);
    std::string builtIn;
    {
      // The built-in text is read with no dictionary installed and copied. The block must close
      // before the lookup below, which needs the dictionary back; the continue for a code without
      // text closes it as well.
      ScopedInstall<const IMessageTexts, SetMessageTexts> none{nullptr};
      const char* text = InternetErrorText(code);
      if (!text) continue;
      builtIn = text;
    }
    ++withText;
    const std::string key = "msgInternetError" + std::to_string(code);
    const char* english = GetDictionaryText("Messages", key.c_str());
    ASSERT_NE(english, nullptr) << key;
    EXPECT_EQ(builtIn, english);
    testsupport::FakeMessageTexts language;
    language.texts["Messages|" + key] = "Übersetzt";
    // The reported bit is added to the code to show that the lookup finds the same key with or
    // without it.
    EXPECT_STREQ(InternetErrorText(code | ErrorInfo::kReportedBit), "Übersetzt");
  }
  // Codes without text are passed over, so this lower bound keeps the loop from succeeding after
  // checking next to nothing.
  EXPECT_GT(withText, 50);
  EXPECT_EQ(InternetErrorText(12199), nullptr);
}

TEST(OnlineTexts, LoginDialogLabelsHaveEnglish) {
  for (const char* key : {"txtEmail", "txtPassword", "chkRememberPassword", "btnResendPassword"}) {
    SCOPED_TRACE(key);
    const char* text = GetDialogText(kAccountPasswordDialogId, key);
    ASSERT_NE(text, nullptr);
    // In a wx label the ampersand marks the access key, so a text that lost it would leave the
    // field without a keyboard shortcut.
    EXPECT_NE(std::string(text).find('&'), std::string::npos) << "a label keeps its access key";
  }
  const char* caption = GetDialogCaptionByKey("Login");
  ASSERT_NE(caption, nullptr);
  EXPECT_STREQ(caption, "Zarquel Account - Login Password");
}

}  // namespace
