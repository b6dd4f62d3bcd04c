#pragma once
// The REF of `zepa-cli check --reference REF`, read into what the command must
// fetch: straight | straight-gd | N (test N of the checked file) | PATH:N.

#include <string>
#include <string_view>

namespace zepa {

struct ReferenceArgument {
    enum class Kind { Straight, StraightWithGround, Test };

    Kind kind = Kind::Straight;
    int testNumber = 0;   // Test: 1..100; whether the file holds that many is the command's to check
    std::string path;     // Test: the result file holding it; empty for the checked file itself
};

struct ParsedReferenceArgument {
    bool ok = false;
    ReferenceArgument argument;   // valid when ok
    std::string error;            // when not ok: a one-line message for stderr
};

// Reads REF. PATH:N splits at the last colon, so a path may hold colons of its
// own ("C:\lot.tsi:3"); N is decimal digits only, 1..100.
ParsedReferenceArgument parseReferenceArgument(std::string_view text);

}   // namespace zepa
