/*
 * Turns the typed words of archive commands into checked values, and escapes text for
 * TAB-separated output. The functions keep no state between calls. Bad input comes back as a
 * value: a cleared ok, an empty optional or, for names, a message to show, where nullopt means the
 * name can be stored.
 */
#include "archive/archive_arguments.h"

#include "files/file_name_bytes.h"
#include "results/local_time.h"

#include <charconv>

namespace zepa {

SharedArchiveOptions takeSharedArchiveOptions(std::vector<std::string>& args, bool flagAllowed)
{
    SharedArchiveOptions options;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--archive") {
            // The next word is the value whatever it looks like, and ++i keeps it out of rest.
            if (i + 1 >= args.size() || options.archive)
                options.ok = false;
            else
                options.archive = args[++i];
        } else if (flagAllowed && args[i] == "--no-archive") {
            if (options.noArchive)
                options.ok = false;
            options.noArchive = true;
        } else {
            rest.push_back(args[i]);
        }
    }
    args = std::move(rest);
    return options;
}

namespace {

// Wants exactly `digits` ASCII digits at `at`, so a sign or blank fails, as does text that ends
// too soon. `value` may be changed even when the answer is false.
bool readNumber(std::string_view text, std::size_t at, std::size_t digits, int low, int high, int& value)
{
    if (at + digits > text.size())
        return false;
    for (std::size_t i = at; i < at + digits; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    std::from_chars(text.data() + at, text.data() + at + digits, value);
    return value >= low && value <= high;
}

// `month` must be 1 to 12, as it indexes the table. February has 29 days in 2000 but 28 in 1900.
int daysIn(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}   // namespace

std::optional<ArchiveDate> parseArchiveDate(std::string_view text)
{
    ArchiveDate date;
    // A day typed without its dashes, as date boxes and scanners give it.
    if (text.size() == 8) {
        // The order matters: year and month are checked before daysIn uses them. 20230229 fails,
        // since daysIn gives 28.
        if (readNumber(text, 0, 4, 1970, 9999, date.year) && readNumber(text, 4, 2, 1, 12, date.month)
            && readNumber(text, 6, 2, 1, daysIn(date.year, date.month), date.day))
            return date;
        return std::nullopt;
    }
    // The length test stands before text[4] and text[7], so short input is refused before either
    // is read.
    if (!readNumber(text, 0, 4, 1970, 9999, date.year) || text.size() < 10 || text[4] != '-'
        || !readNumber(text, 5, 2, 1, 12, date.month) || text[7] != '-'
        || !readNumber(text, 8, 2, 1, daysIn(date.year, date.month), date.day))
        return std::nullopt;
    if (text.size() == 10)
        return date;
    date.dateOnly = false;
    // Over ten characters are certain here, so text[10] exists; text[13] waits for the length
    // test.
    if ((text[10] != 'T' && text[10] != ' ') || !readNumber(text, 11, 2, 0, 23, date.hour) || text.size() < 16
        || text[13] != ':' || !readNumber(text, 14, 2, 0, 59, date.minute))
        return std::nullopt;
    if (text.size() == 16)
        return date;
    if (text.size() != 19 || text[16] != ':' || !readNumber(text, 17, 2, 0, 59, date.second))
        return std::nullopt;
    return date;
}

bool isArchiveTime(std::int64_t seconds)
{
    // The limits are on the local year: second 0 is still 1969 west of Greenwich and is refused
    // there.
    const std::optional<std::tm> local = localCalendarTime(seconds);
    return local && local->tm_year + 1900 >= 1970 && local->tm_year + 1900 <= 9999;
}

std::optional<std::string> nameProblem(std::string_view what, std::string_view name)
{
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters, refusing every accented letter.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return "The " + std::string(what)
                   + " name holds a control character (a line break, a tab or the like); type it on one line.";
    }
    if (!isValidUtf8(name))
        return notUtf8NameProblem(what);
    return std::nullopt;
}

std::string notUtf8NameProblem(std::string_view what)
{
    return "The " + std::string(what) + " name is not valid UTF-8 text; give it in UTF-8.";
}

std::string tabFieldText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Escaping the backslash as well keeps the two apart: a TAB becomes \t, a typed backslash
        // and t become \\t.
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

}   // namespace zepa
