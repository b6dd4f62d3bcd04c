// A stored reference name reads back as the window names the reference, so
// uploads checked against one reference are listed and reported as one.

#include "results/reference_choice.h"

#include <gtest/gtest.h>

namespace zepa {
namespace {

TEST(ReferenceTitleOfStored, OlderCommandLineNamesReadAsTheWindowsTitles)
{
    const struct {
        const char* stored;
        const char* title;
    } cases[] = {
        {"straight", "straight-through"},
        {"straight-gd", "straight-through with ground"},
        {"straight-through", "straight-through"},
        {"straight-through with ground", "straight-through with ground"},
        {"5", "test 005"},
        {"005", "test 005"},
        {"test 012", "test 012"},
        {"test 001 of the earlier results", "test 001 of the earlier results"},
        {"0", "0"},
        {"101", "101"},
        {"lot.tsi:3", "lot.tsi:3"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(referenceTitleOfStored(c.stored), c.title) << c.stored;
}

}   // namespace
}   // namespace zepa
