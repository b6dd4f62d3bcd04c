#pragma once
// A test's number as the command line gives it (--test N, REF's N): decimal
// digits only, naming a slot 1..100.

#include <optional>
#include <string_view>

namespace zepa {

// The slot `digits` names; nothing for an empty text, a sign, a blank, any
// other character, or a number outside 1..100.
std::optional<int> parseTestNumber(std::string_view digits);

}   // namespace zepa
