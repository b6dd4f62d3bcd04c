/*
 * Sorts a reference text into one of two fixed words or a test number with an optional path, and
 * wraps the outcome in a result holding either the argument or an error message.
 */
#include "cli/reference_argument.h"

#include "cli/test_number_argument.h"

#include <utility>

namespace zepa {
namespace {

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

}   // namespace

ParsedReferenceArgument parseReferenceArgument(std::string_view text)
{
    using Kind = ReferenceArgument::Kind;
    if (text == "straight")
        return success({Kind::Straight, 0, {}});
    if (text == "straight-gd")
        return success({Kind::StraightWithGround, 0, {}});

    const std::size_t colon = text.rfind(':');
    const std::string_view path = colon == std::string_view::npos ? std::string_view() : text.substr(0, colon);
    const std::string_view number = colon == std::string_view::npos ? text : text.substr(colon + 1);
    // Shape is judged before range: "lot.tsi:", ":3" and "-3" are unknown references.
    const bool looksNumeric = !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
    if (!looksNumeric || (colon != std::string_view::npos && path.empty()))
        return failure("unknown reference \"" + std::string(text) + "\": use straight, straight-gd, N or PATH:N");

    // Only digits get here, so a failure means the range: "0" and "101" are refused, "007" is test
    // 7. An empty path stands for the checked file.
    const std::optional<int> testNumber = parseTestNumber(number);
    if (!testNumber)
        return failure("reference test " + std::string(number) + " is out of range (1 to 100)");
    return success({Kind::Test, *testNumber, std::string(path)});
}

}   // namespace zepa
