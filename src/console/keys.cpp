/*
 * Converts key codes to readable names and parses key scripts into key codes. KeyName and
 * ParseKeyScript share the kNames table, so a name added there is both printed and parsed.
 * Function keys and Ctrl letters are derived from their codes rather than listed. Character keys
 * pass through the CP850 conversions in both directions.
 */
#include "console/keys.h"

#include <stdexcept>

#include "base/utf8.h"
#include "console/cp850.h"

namespace libratex::console {
namespace {

struct Named {
  std::string_view name;
  Key key;
};

// Looked up by a linear first-match scan in both directions; each name and each key appears once.
constexpr Named kNames[] = {
    {"Enter", key::kEnter},
    {"Esc", key::kEsc},
    {"Up", key::kUp},
    {"Down", key::kDown},
    {"Left", key::kLeft},
    {"Right", key::kRight},
    {"Home", key::kHome},
    {"End", key::kEnd},
    {"PgUp", key::kPgUp},
    {"PgDn", key::kPgDn},
    {"Ins", key::kIns},
    {"Del", key::kDel},
    {"Backspace", key::kBackspace},
    {"Tab", key::kTab},
    {"Ctrl-Home", key::kCtrlHome},
    {"Ctrl-End", key::kCtrlEnd},
    {"Ctrl-PgUp", key::kCtrlPgUp},
    {"Ctrl-PgDn", key::kCtrlPgDn},
};

}  // namespace

std::string KeyName(Key k) {
  for (const auto& n : kNames)
    if (n.key == k) return std::string(n.name);
  // kF1 + 0 to kF1 + 9 become F1 to F10; for example kF1 + 2 (0x112) gives "F3".
  if (k >= key::kF1 && k < key::kF1 + 10) return "F" + std::to_string(k - key::kF1 + 1);
  // Codes 8, 9 and 13 never get here because the table names them first, so only the other control
  // codes show as Ctrl letters; for example 25 gives "Ctrl-Y".
  if (k >= 1 && k <= 26) return "Ctrl-" + std::string(1, static_cast<char>('A' + k - 1));
  if (k >= 32 && k <= 255) return Utf8FromCp850(std::string(1, static_cast<char>(k)));
  // Any other code, such as 0 or 0x10E, gets its number: "Key-270".
  return "Key-" + std::to_string(k);
}

std::vector<std::optional<Key>> ParseKeyScript(std::string_view script) {
  std::vector<std::optional<Key>> keys;
  std::size_t i = 0;
  while (i < script.size()) {
    if (script[i] == '<') {
      // Everything up to the next '>' is the name, so "<>" gives an empty name and ends in the
      // unknown-key throw.
      const std::size_t close = script.find('>', i);
      if (close == std::string_view::npos)
        throw std::invalid_argument("key script: '<' without '>'");
      const std::string_view name = script.substr(i + 1, close - i - 1);
      i = close + 1;
      // A bare '<' always opens a name, so a literal '<' has to be written "<lt>".
      if (name == "lt") {
        keys.push_back(Key{'<'});
        continue;
      }
      if (name == "Timeout") {
        keys.push_back(std::nullopt);
        continue;
      }
      bool found = false;
      for (const auto& n : kNames)
        if (n.name == name) {
          keys.push_back(n.key);
          found = true;
          break;
        }
      if (found) continue;
      if (name.size() >= 2 && name[0] == 'F') {
        // std::stoi reads only the leading digits and throws its own std::invalid_argument when
        // there are none. A number outside 1 to 10 falls through to the later checks and then to
        // the unknown-key throw.
        const int f = std::stoi(std::string(name.substr(1)));
        if (f >= 1 && f <= 10) {
          keys.push_back(key::kF1 + f - 1);
          continue;
        }
      }
      // Only one capital letter is accepted, and 'Y' gives 25. Longer names such as "Ctrl-Home"
      // were already matched in the table.
      if (name.size() == 6 && name.substr(0, 5) == "Ctrl-" && name[5] >= 'A' && name[5] <= 'Z') {
        keys.push_back(name[5] - 'A' + 1);
        continue;
      }
      throw std::invalid_argument("key script: unknown key <" + std::string(name) + ">");
    }
    // One UTF-8 character.
    const Utf8Char c = DecodeUtf8(script, i);
    // A length of 0 or less still moves on by one byte, so the loop always advances.
    const std::size_t len = c.length > 0 ? static_cast<std::size_t>(c.length) : 1;
    const std::string b = Cp850(script.substr(i, len));
    // The cast through unsigned char keeps CP850 bytes 128 to 255 positive, which is what the
    // character-key range requires.
    keys.push_back(static_cast<unsigned char>(b[0]));
    i += len;
  }
  return keys;
}

}  // namespace libratex::console
