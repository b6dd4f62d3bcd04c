// The argument rules every zepa-cli sub-command shares.
#include "cli/cli_commands.h"

#include <gtest/gtest.h>

namespace {

// Feeds parseCliArguments one command line per row and compares whether it was accepted and which
// paths it kept. A separate test reads back the option values and the time. Each call lists --port
// as an allowed option, while --time is understood without being listed.
struct ArgumentCase {
    const char* name;
    QStringList args;
    bool accepted;
    QStringList paths;
};

void PrintTo(const ArgumentCase& c, std::ostream* out)
{
    *out << c.name;
}

class CliArgumentsTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(CliArgumentsTest, ParsesAsTheUsageSays)
{
    const ArgumentCase& c = GetParam();
    // The last argument is how many paths the command takes, read off the row: for TooManyPaths
    // the one expected path makes it 1, so a second is refused. An empty list also means 1.
    const auto parsed = parseCliArguments(c.args, {QStringLiteral("--port")}, c.paths.isEmpty() ? 1 : c.paths.size());
    // Stops here on a mismatch, so the paths are read only from a result that exists.
    ASSERT_EQ(parsed.has_value(), c.accepted);
    if (c.accepted)
        EXPECT_EQ(parsed->paths, c.paths);
}

const ArgumentCase kCases[] = {
    {"OnePath", {"out.tsi"}, true, {"out.tsi"}},
    {"OptionBeforeThePath", {"--port", "/dev/pts/3", "out.tsi"}, true, {"out.tsi"}},
    {"OptionAfterThePath", {"out.tsi", "--time", "0"}, true, {"out.tsi"}},
    {"DashIsAPath", {"-"}, true, {"-"}},
    {"UnknownOption", {"--pdf", "x.pdf", "out.tsi"}, false, {}},
    {"OptionWithoutValue", {"out.tsi", "--port"}, false, {}},
    {"OptionTwice", {"--port", "a", "--port", "b", "out.tsi"}, false, {}},
    {"TimeTwice", {"--time", "1", "--time", "2", "out.tsi"}, false, {}},
    {"TimeNotANumber", {"--time", "noon", "out.tsi"}, false, {}},
    {"TooManyPaths", {"a.tsi", "b.tsi"}, false, {"a.tsi"}},
    {"NoPath", {"--time", "5"}, false, {"x"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, CliArgumentsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliArguments, KeepsOptionValuesAndTheTime)
{
    const auto parsed =
        parseCliArguments({"--time", "-3600", "in.tsi", "--port", "COM7"}, {QStringLiteral("--port")}, 1);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->options.at(QStringLiteral("--port")), QStringLiteral("COM7"));
    EXPECT_EQ(parsed->time, -3600);
}

}   // namespace
