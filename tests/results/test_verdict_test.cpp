// A test's verdict, as the window's marks, the archive and `zepa-cli check` all
// take it: against a reference, and without one, where only empty slots and
// damaged records get a verdict; and the count of each verdict.

#include "results/test_verdict.h"

#include "record_builder.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zepa {
namespace {

using test::RecordBuilder;

TEST(TestVerdict, EveryCheckWithAndWithoutAReference)
{
    const std::optional<WiringReference> none;
    const std::optional<WiringReference> straight = WiringReference::straight();
    const std::optional<WiringReference> eightPinTest =
        WiringReference::ofTest(RecordBuilder().pins(8).straight(), "test 001");
    const struct {
        const char* name;
        ResultRecord record;
        std::optional<WiringReference> reference;
        TestVerdict verdict;
    } cases[] = {
        {"an empty slot", RecordBuilder().pins(0), straight, TestVerdict::Empty},
        {"an empty slot without a reference", RecordBuilder().pins(0), none, TestVerdict::Empty},
        {"a damaged record", RecordBuilder().pins(255).straight(), straight, TestVerdict::Error},
        {"a damaged record without a reference", RecordBuilder().pins(255).straight(), none, TestVerdict::Error},
        {"the same links", RecordBuilder().pins(8).straight(), straight, TestVerdict::Pass},
        {"other links", RecordBuilder().pins(8).straight().link(1, 2), straight, TestVerdict::Fail},
        {"another pin count than the reference test", RecordBuilder().pins(6).straight(), eightPinTest,
         TestVerdict::Fail},
        {"a good cable without a reference", RecordBuilder().pins(8).straight(), none, TestVerdict::None},
        {"a bad cable without a reference", RecordBuilder().pins(8).link(1, 2), none, TestVerdict::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a reference the check is made against straight-through only to tell empty and damaged apart.
        const WiringCheck check = checkWiring(c.record, c.reference.value_or(WiringReference::straight()));
        EXPECT_EQ(testVerdictOf(check, c.reference.has_value()), c.verdict);
    }
}

TEST(TestVerdict, NamesAndCounts)
{
    VerdictCounts counts;
    for (const TestVerdict verdict : {TestVerdict::None, TestVerdict::Pass, TestVerdict::Fail, TestVerdict::Fail,
                                      TestVerdict::Empty, TestVerdict::Error})
        counts.add(verdict);
    EXPECT_EQ(counts.pass, 1);
    EXPECT_EQ(counts.fail, 2);
    EXPECT_EQ(counts.empty, 1);
    EXPECT_EQ(counts.error, 1);

    EXPECT_STREQ(verdictName(TestVerdict::Pass), "PASS");
    EXPECT_STREQ(verdictName(TestVerdict::Fail), "FAIL");
    EXPECT_STREQ(verdictName(TestVerdict::Empty), "EMPTY");
    EXPECT_STREQ(verdictName(TestVerdict::Error), "ERROR");
    EXPECT_STREQ(verdictName(TestVerdict::None), "");
}

}   // namespace
}   // namespace zepa
