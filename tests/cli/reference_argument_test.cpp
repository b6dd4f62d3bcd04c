// Reading `--reference REF`: the four forms, the last colon as the split of
// PATH:N (paths may hold colons), and every malformed REF refused with a message.

#include "cli/reference_argument.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zepa {
namespace {

using Kind = ReferenceArgument::Kind;

// Runs parseReferenceArgument over two tables. Accepted rows compare the kind, test number and
// path it returns; refused rows compare the whole error text. Two refusals are told apart: text
// that fits no form is quoted back with the list of forms, while a well-formed number outside 1 to
// 100 gets the range message.
struct AcceptedCase {
    const char* text;
    Kind kind;
    int testNumber;
    const char* path;
};

void PrintTo(const AcceptedCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class ReferenceArgumentAccepted : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(ReferenceArgumentAccepted, ReadsKindNumberAndPath)
{
    const ParsedReferenceArgument parsed = parseReferenceArgument(GetParam().text);
    // A row refused by mistake ends here and prints the parser's own message; the fields of a
    // failed parse are not compared.
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.argument.kind, GetParam().kind);
    // Forms without a number expect 0, which lies outside 1 to 100 and so cannot be mistaken for a
    // test.
    EXPECT_EQ(parsed.argument.testNumber, GetParam().testNumber);
    EXPECT_EQ(parsed.argument.path, GetParam().path);
}

// C:\lots\lot.tsi:12 splits into C:\lots\lot.tsi and 12; a split at the first colon would leave C
// as the path. The same rule makes straight:2 test 2 of a file called straight, not the straight
// form. 007 is read as decimal 7.
INSTANTIATE_TEST_SUITE_P(Forms, ReferenceArgumentAccepted,
                         ::testing::Values(AcceptedCase{"straight", Kind::Straight, 0, ""},
                                           AcceptedCase{"straight-gd", Kind::StraightWithGround, 0, ""},
                                           AcceptedCase{"1", Kind::Test, 1, ""}, AcceptedCase{"007", Kind::Test, 7, ""},
                                           AcceptedCase{"100", Kind::Test, 100, ""},
                                           AcceptedCase{"lot.tsi:3", Kind::Test, 3, "lot.tsi"},
                                           AcceptedCase{"C:\\lots\\lot.tsi:12", Kind::Test, 12, "C:\\lots\\lot.tsi"},
                                           AcceptedCase{"a:b/lot.tsi:5", Kind::Test, 5, "a:b/lot.tsi"},
                                           AcceptedCase{"straight:2", Kind::Test, 2, "straight"}));

struct RefusedCase {
    const char* text;
    const char* error;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class ReferenceArgumentRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ReferenceArgumentRefused, SaysWhy)
{
    const ParsedReferenceArgument parsed = parseReferenceArgument(GetParam().text);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.error, GetParam().error);
}

// An empty path, a sign or a trailing blank makes the text no form at all. 99999999999 does not
// fit a 32-bit int, yet it must be reported as out of range with its digits as typed, so an
// overflow may not wrap into a valid number.
INSTANTIATE_TEST_SUITE_P(
    Malformed, ReferenceArgumentRefused,
    ::testing::Values(RefusedCase{"", "unknown reference \"\": use straight, straight-gd, N or PATH:N"},
                      RefusedCase{"Straight", "unknown reference \"Straight\": use straight, straight-gd, N or PATH:N"},
                      RefusedCase{"lot.tsi", "unknown reference \"lot.tsi\": use straight, straight-gd, N or PATH:N"},
                      RefusedCase{"lot.tsi:", "unknown reference \"lot.tsi:\": use straight, straight-gd, N or PATH:N"},
                      RefusedCase{":3", "unknown reference \":3\": use straight, straight-gd, N or PATH:N"},
                      RefusedCase{"lot.tsi:x3",
                                  "unknown reference \"lot.tsi:x3\": use straight, straight-gd, N or PATH:N"},
                      RefusedCase{"+3", "unknown reference \"+3\": use straight, straight-gd, N or PATH:N"},
                      RefusedCase{"3 ", "unknown reference \"3 \": use straight, straight-gd, N or PATH:N"},
                      RefusedCase{"0", "reference test 0 is out of range (1 to 100)"},
                      RefusedCase{"101", "reference test 101 is out of range (1 to 100)"},
                      RefusedCase{"lot.tsi:99999999999", "reference test 99999999999 is out of range (1 to 100)"}));

}   // namespace
}   // namespace zepa
