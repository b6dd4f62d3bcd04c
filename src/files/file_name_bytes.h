#pragma once
// File names as the system keeps them, losslessly in UTF-16 text. Linux names
// are bytes and need not be UTF-8: each byte that is not part of valid UTF-8
// travels as the lone surrogate U+DC80..U+DCFF of its value, and goes back to
// the same byte, so a name that the window shows and hands around still opens.

#include <optional>
#include <string>
#include <string_view>

namespace zepa {

// The bytes of a name as text: UTF-8 decoded; a byte that does not belong to
// a valid UTF-8 sequence becomes U+DC00 + its value.
std::u16string fileNameFromBytes(std::string_view bytes);

// The bytes of a name made by fileNameFromBytes (or typed by a user): UTF-8,
// each U+DC80..U+DCFF back to its byte. Nothing for any other unpaired
// surrogate, which names no file.
std::optional<std::string> fileNameToBytes(std::u16string_view name);

// UTF-8 of `text`, where an unpaired surrogate becomes the three bytes UTF-8
// forbids for it rather than a replacement character: text that was not valid
// stays bytes that are not valid UTF-8.
std::string utf8KeepingUnpairedSurrogates(std::u16string_view text);

// Whether `bytes` are valid UTF-8 throughout (no overlong form, surrogate or
// sequence cut short).
bool isValidUtf8(std::string_view bytes);

}   // namespace zepa
