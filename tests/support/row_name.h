#pragma once
// Names for the rows of table tests: a file name such as "cable7.TXT" or
// "Kabel-ü-Ω.csv" becomes a test name of letters, digits and underscores.

#include <cctype>
#include <string>
#include <string_view>

namespace zepa::test {

inline std::string asText(std::u8string_view utf8)
{
    return std::string(utf8.begin(), utf8.end());
}

inline std::string rowName(std::u8string_view fileName)
{
    std::string name;
    for (const char8_t c : fileName)
        name += c < 0x80 && std::isalnum(static_cast<unsigned char>(c)) ? char(c) : '_';
    return name;
}

}   // namespace zepa::test
