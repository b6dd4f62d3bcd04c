/*
 * Formats calendar times with strftime after rewriting the pattern, and gives an empty string when
 * the time cannot be converted or formatted.
 */
#include "results/local_time.h"

namespace zepa {

std::string formatCalendarTime(const std::tm& time, const char* pattern)
{
    // Four-digit years only; Windows' strftime refuses others outright.
    if (time.tm_year < -1900 || time.tm_year > 9999 - 1900)
        return {};

    std::string plain;
    for (const char* c = pattern; *c != '\0'; ++c) {
        if (c[0] == '%' && c[1] == 'X') {
            plain += "%H:%M:%S";
            // Both characters of a pair are consumed together; otherwise "%%X" would be misread as
            // a percent sign followed by %X.
            ++c;
        } else if (c[0] == '%' && c[1] == '%') {
            plain += "%%";
            ++c;
        } else {
            plain += *c;
        }
    }

    char text[128];
    // strftime returns 0 when the text does not fit, which makes the result empty.
    const std::size_t length = std::strftime(text, sizeof text, plain.c_str(), &time);
    return std::string(text, length);
}

std::string formatLocalTime(std::int64_t seconds, const char* pattern)
{
    const std::optional<std::tm> local = localCalendarTime(seconds);
    return local ? formatCalendarTime(*local, pattern) : std::string();
}

}   // namespace zepa
