/*
 * Turns the text of a wire list into a sorted list of links, or into one error that says what is
 * wrong and where. readWireList checks the bytes as a whole, then walks the lines: each is
 * trimmed, split into two names by splitPins, and each name is looked up as a pin of end A or end
 * B. The links gather in a map that both finds repeats and puts them in order. wireListErrorText
 * words the error afterwards, from the fields that its kind of failure fills in.
 */
#include "archive/wire_list.h"

#include "files/file_name_bytes.h"

#include <algorithm>
#include <map>

namespace zepa {
namespace {

// Leaves `links` unset, which is how a caller tells a refusal from a reading. The two trailing
// zeros are pinCount and firstLine, set afterwards by the failures that use them.
WireListReading failed(WireListFailure failure, int line, std::string text = {})
{
    WireListReading reading;
    reading.error = {failure, line, std::move(text), 0, 0};
    return reading;
}

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A byte a text file of lines may hold: TAB, LF, CR, and none of the other controls.
bool isTextByte(char c)
{
    // Made unsigned first: where char is signed, the bytes of a UTF-8 sequence are negative and
    // would fail the comparison with 0x20.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 ? byte != 0x7f : c == '\t' || c == '\n' || c == '\r';
}

// Blanks are dropped and capitals lowered before comparing, so "From , To" is a header too.
bool isHeader(std::string_view line)
{
    std::string lower;
    for (const char c : line)
        if (c != ' ' && c != '\t')
            lower += char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return lower == "from,to";
}

// The two pin names of a line: parted by its one comma, else by its one dash.
bool splitPins(std::string_view line, std::string_view& first, std::string_view& second)
{
    // A comma wins over a dash, so a dash beside a comma stays part of a name. A second separator
    // of the chosen kind refuses the line, as in "A05,B05,B06".
    const char separator = line.find(',') != std::string_view::npos ? ',' : '-';
    const std::size_t at = line.find(separator);
    if (at == std::string_view::npos || line.find(separator, at + 1) != std::string_view::npos)
        return false;
    first = trimmed(line.substr(0, at));
    second = trimmed(line.substr(at + 1));
    return !first.empty() && !second.empty();
}

}   // namespace

WireListReading readWireList(std::string_view bytes, int pinCount)
{
    if (!std::all_of(bytes.begin(), bytes.end(), isTextByte) || !isValidUtf8(bytes))
        return failed(WireListFailure::NotText, 0);
    // A spreadsheet's byte-order mark is not part of the first line.
    if (bytes.substr(0, 3) == "\xef\xbb\xbf")
        bytes.remove_prefix(3);

    std::map<WiringLink, int> seen;   // link -> the line that gave it
    bool headerAllowed = true;
    int number = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        // find gives npos, the largest size_t, when no line end is left; min then makes the last
        // line run to the end of the bytes.
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        std::string_view line = bytes.substr(start, end - start);
        // Moved on before any `continue`, or a skipped line would be read for ever. After a last
        // line without LF this is one past the size, which ends the loop.
        start = end + 1;
        // Blank lines and comments count too, so the number matches what an editor shows.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = trimmed(line);
        if (line.empty() || line.front() == '#')
            continue;
        // Only the first line that is neither blank nor a comment may be the header; a later
        // "from,to" is read as a link.
        if (headerAllowed && isHeader(line)) {
            headerAllowed = false;
            continue;
        }
        headerAllowed = false;

        std::string_view names[2];
        if (!splitPins(line, names[0], names[1]))
            return failed(WireListFailure::NotTwoPins, number, std::string(line));
        int ends[2] = {0, 0};   // the line at end A, at end B; 0 while not seen
        char endOf[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            for (const char side : {'A', 'B'}) {
                if (const std::optional<int> pin = lineOfName(side, names[i])) {
                    // The ground line is let through whatever the pin count, as it is not one of
                    // the part's counted pins.
                    if (*pin != kGroundLine && *pin > pinCount) {
                        WireListReading reading = failed(WireListFailure::PinBeyond, number, std::string(names[i]));
                        reading.error.pinCount = pinCount;
                        return reading;
                    }
                    endOf[i] = side;
                    ends[side == 'A' ? 0 : 1] = *pin;
                }
            }
            if (!endOf[i])
                return failed(WireListFailure::UnknownPin, number, std::string(names[i]));
        }
        // Past this check one name is at A and the other at B, so both entries of `ends` have been
        // set.
        if (endOf[0] == endOf[1])
            return failed(WireListFailure::SameEnd, number, std::string(line));
        // End A comes first whichever way the line was written, so "B05,A05" after "A05,B05" is
        // found as a repeat.
        const WiringLink link{ends[0], ends[1]};
        // When the link is there already, emplace changes nothing and `where` points to the
        // earlier entry, whose value is the line that gave it first.
        const auto [where, added] = seen.emplace(link, number);
        if (!added) {
            WireListReading reading = failed(WireListFailure::Twice, number, linkText(link));
            reading.error.firstLine = where->second;
            return reading;
        }
    }
    if (seen.empty())
        return failed(WireListFailure::NoLinks, 0);
    WireListReading reading;
    // Makes the list present before it is filled; the map's order makes it ascending.
    reading.links.emplace();
    for (const auto& [link, line] : seen)
        reading.links->push_back(link);
    return reading;
}

std::string wireListErrorText(const WireListError& error)
{
    const std::string at = "line " + std::to_string(error.line) + ": ";
    switch (error.failure) {
    case WireListFailure::NotText:
        return "the wire list is not a text file in UTF-8 (it holds binary bytes)";
    case WireListFailure::NoLinks:
        return "the wire list holds no link: give one a line, such as A05,B05";
    case WireListFailure::NotTwoPins:
        return at + "\"" + error.text + "\" is not a link: give two pins, such as A05,B05 or A05-B05";
    case WireListFailure::UnknownPin:
        return at + "\"" + error.text + "\" is not a pin: write A01 to A40, AGD, B01 to B40 or BGD";
    case WireListFailure::PinBeyond:
        return at + error.text + " is beyond the part's " + std::to_string(error.pinCount)
               + (error.pinCount == 1 ? " pin" : " pins");
    case WireListFailure::SameEnd:
        return at + "\"" + error.text + "\" links two pins of one end: a link goes from end A to end B";
    case WireListFailure::Twice:
        return at + error.text + " is given twice (first on line " + std::to_string(error.firstLine) + ")";
    }
    // Reached only by a value outside the enumeration, since each named failure returns above.
    return at + "cannot be read";
}

}   // namespace zepa
