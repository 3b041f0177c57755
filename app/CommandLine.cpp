/*
 * Sorts the arguments into an action, a server address, a storage name and files, looking for a
 * switch in the first argument alone.
 */
#include "app/CommandLine.h"

#include <optional>
#include <string_view>

namespace {

// The text after the switch name ("install", "server=") when the argument is
// that switch in either form, case-blind.
std::optional<std::string> SwitchValue(std::string_view argument, std::string_view name, bool takesValue) {
  std::string_view rest;
  if (argument.starts_with("--")) rest = argument.substr(2);
  else if (argument.starts_with("/")) rest = argument.substr(1);
  else return std::nullopt;
  if (rest.size() < name.size()) return std::nullopt;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = rest[i];
    // Only the argument is folded, so name must be passed in lower case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return std::nullopt;
  }
  // Without a value the whole argument must match: "/install" is a switch, "/installer" is left as
  // a file.
  if (!takesValue && rest.size() != name.size()) return std::nullopt;
  // "/server=" gives an empty string, not nullopt, so it still counts as the switch.
  return std::string(rest.substr(name.size()));
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  size_t first = 0;
  if (!arguments.empty()) {
    const std::string& a = arguments[0];
    if (a == "--") {
      first = 1;
    } else if (SwitchValue(a, "install", false)) {
      line.action = CommandLine::Action::kInstall;
      // Arguments after this switch are dropped; files stays empty.
      return line;
    } else if (SwitchValue(a, "uninstall", false)) {
      line.action = CommandLine::Action::kUninstall;
      return line;
    } else if (auto server = SwitchValue(a, "server=", true)) {
      line.server = *server;
      first = 1;
    } else if (auto open = SwitchValue(a, "open=", true)) {
      line.openFromStorage = *open;
      first = 1;
    }
  }
  for (size_t i = first; i < arguments.size(); ++i)
    if (!arguments[i].empty()) line.files.push_back(arguments[i]);
  return line;
}
