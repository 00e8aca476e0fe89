#pragma once

#include <optional>
#include <string>
#include <string_view>

// Plain Windows calls, no Qt: the system's ANSI code page.
namespace tolvane::win {

// The number of the ANSI code page (936 on Simplified Chinese Windows).
unsigned ansiCodePage();
// `bytes` in the ANSI code page as UTF-16; bytes that the code page has no character for
// become its replacement character.
std::wstring fromAnsi(std::string_view bytes);
// `text` in the ANSI code page, or nothing when the code page has no exact character for
// one of its characters (no "best fit" substitutes).
std::optional<std::string> toAnsi(std::wstring_view text);

} // namespace tolvane::win
