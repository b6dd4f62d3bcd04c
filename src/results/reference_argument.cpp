/*
 * Parses a reference given as text into a keyword, a test number, or a path with a test number.
 * The keywords are tried first, then the text is split and its number checked. Each outcome leaves
 * through success() or failure(), so a result carries either an argument or a message.
 */
#include "results/reference_argument.h"

#include "results/result_record.h"

#include <utility>

namespace zepa {
namespace {

// Decimal digits naming a test slot, 1..100; 0 for anything else.
int testNumberOf(std::string_view digits)
{
    if (digits.empty())
        return 0;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
        // Checked after every digit, so value is at most 100 before the next multiplication and a
        // long digit string cannot overflow.
        if (value > kRecordSlots)
            return 0;
    }
    return value;
}

ParsedReferenceArgument failure(std::string message)
{
    ParsedReferenceArgument parsed;
    parsed.error = std::move(message);
    return parsed;
}

ParsedReferenceArgument success(ReferenceArgument argument)
{
    ParsedReferenceArgument parsed;
    parsed.ok = true;
    parsed.argument = std::move(argument);
    return parsed;
}

}  // namespace

ParsedReferenceArgument parseReferenceArgument(std::string_view text)
{
    using Kind = ReferenceArgument::Kind;
    if (text == "straight")
        return success({Kind::Straight, 0, {}});
    if (text == "straight-gd")
        return success({Kind::StraightWithGround, 0, {}});

    // The last colon splits the text, so a path may hold colons itself: "C:/lot:7" gives path
    // "C:/lot" and number "7".
    const std::size_t colon = text.rfind(':');
    const std::string_view path = colon == std::string_view::npos ? std::string_view() : text.substr(0, colon);
    const std::string_view number = colon == std::string_view::npos ? text : text.substr(colon + 1);
    const bool looksNumeric = !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
    // "lot:" fails for its missing number and ":7" for its missing path, while a plain "7" passes
    // with an empty path.
    if (!looksNumeric || (colon != std::string_view::npos && path.empty()))
        return failure("unknown reference \"" + std::string(text) + "\": use straight, straight-gd, N or PATH:N");

    const int testNumber = testNumberOf(number);
    // Only digits get this far, so 0 here means a number such as "0" or "101"; "007" is test 7.
    if (testNumber == 0)
        return failure("reference test " + std::string(number) + " is out of range (1 to 100)");
    return success({Kind::Test, testNumber, std::string(path)});
}

}  // namespace zepa
