// The line `zepa-cli check` prints per test: its words, its two- and three-digit
// numbers, and the order of the links (pins 1..n, then GD, at both ends).

#include "cli/check_report_line.h"

#include "record_builder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zepa {
namespace {

using test::RecordBuilder;

struct LineCase {
    const char* name;
    int testNumber;
    ResultRecord record;
    WiringReference reference;
    const char* line;
};

// Failures name the row, not its bytes.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class CheckReportLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CheckReportLine, WritesTheFixedFormat)
{
    const LineCase& c = GetParam();
    EXPECT_EQ(checkReportLine(c.testNumber, checkWiring(c.record, c.reference)), c.line);
}

const WiringReference kStraight = WiringReference::straight();
const WiringReference kStraightGd = WiringReference::straightWithGround();
const WiringReference kEightPinGolden = *WiringReference::ofTest(RecordBuilder().pins(8).straight(), "test 001");

INSTANTIATE_TEST_SUITE_P(
    Verdicts, CheckReportLine,
    ::testing::Values(
        LineCase{"Empty", 1, RecordBuilder().pins(0), kStraight, "001 EMPTY"},
        LineCase{"Damaged", 2, RecordBuilder().pins(255).straight(), kStraight, "002 ERROR"},
        LineCase{"Pass", 100, RecordBuilder().pins(8).straight(), kStraight, "100 PASS"},
        LineCase{"PinsDiffer", 7, RecordBuilder().pins(45).straight(), kEightPinGolden,
                 "007 FAIL pins 40, reference 08"},
        LineCase{"MissingOnly", 12, RecordBuilder().pins(8).straight(), kStraightGd, "012 FAIL missing AGD-BGD"},
        LineCase{"ExtraOnly", 3, RecordBuilder().pins(2).straight().link(1, 2), kStraight, "003 FAIL extra A01-B02"},
        LineCase{"MissingThenExtra", 4, RecordBuilder().pins(3).link(1, 1).link(1, 2).link(2, 1).link(2, 3).link(3, 3),
                 kStraight, "004 FAIL missing A02-B02 extra A01-B02 A02-B01 A02-B03"},
        // Ground sorts after every pin at both ends: A12-B13 < A12-BGD < AGD-B01 < AGD-BGD.
        LineCase{"GroundLinesSortLast", 5,
                 RecordBuilder().pins(13).straight().link(12, 13).toGroundB(12).groundALink(1).groundsJoined(),
                 kStraight, "005 FAIL extra A12-B13 A12-BGD AGD-B01 AGD-BGD"}),
    [](const auto& info) { return std::string(info.param.name); });

}   // namespace
}   // namespace zepa
