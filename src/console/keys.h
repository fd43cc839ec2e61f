// Key codes.
//
// A key is an int: the CP850 byte for a character key (32-255), the control
// code for Enter (13), Esc (27), Backspace (8), Tab (9) and the other Ctrl
// letters (1-26), and values from 0x100 up for the keys without a character.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace libratex::console {

using Key = int;

namespace key {
inline constexpr Key kBackspace = 8;
inline constexpr Key kTab = 9;
inline constexpr Key kEnter = 13;
inline constexpr Key kEsc = 27;
inline constexpr Key kUp = 0x100;
inline constexpr Key kDown = 0x101;
inline constexpr Key kLeft = 0x102;
inline constexpr Key kRight = 0x103;
inline constexpr Key kHome = 0x104;
inline constexpr Key kEnd = 0x105;
inline constexpr Key kPgUp = 0x106;
inline constexpr Key kPgDn = 0x107;
inline constexpr Key kIns = 0x108;
inline constexpr Key kDel = 0x109;
inline constexpr Key kCtrlHome = 0x10A;
inline constexpr Key kCtrlEnd = 0x10B;
inline constexpr Key kCtrlPgUp = 0x10C;
inline constexpr Key kCtrlPgDn = 0x10D;
// F1..F10 are kF1 + 0 .. kF1 + 9.
inline constexpr Key kF1 = 0x110;
}  // namespace key

// Readable name of a key: "Enter", "Esc", "Up", "PgDn", "F3", "Ctrl-Y", or
// the character itself (UTF-8) for character keys.
std::string KeyName(Key k);

// Parses a key script: plain UTF-8 characters are character keys (converted
// to CP850) and <Name> is a named key ("<Enter>", "<Esc>", "<Up>", "<Down>",
// "<Left>", "<Right>", "<Home>", "<End>", "<PgUp>", "<PgDn>", "<Ins>",
// "<Del>", "<Backspace>", "<Tab>", "<F1>".."<F10>", "<Ctrl-Y>", "<Ctrl-Home>",
// "<Ctrl-End>", "<Ctrl-PgUp>", "<Ctrl-PgDn>", "<lt>" for a
// literal '<', and "<Timeout>" which stands for a wait that ran out with no
// key, returned as std::nullopt).  Throws std::invalid_argument on an
// unknown name, because a wrong script is a bug in the test.
std::vector<std::optional<Key>> ParseKeyScript(std::string_view script);

}  // namespace libratex::console
