// zepa's command line, and the line a later start hands to the running one.
#include "app/hand_over.h"
#include "app/zepa_arguments.h"

#include <gtest/gtest.h>

namespace {

using namespace zepa;

// Checks two kinds of text: the words of the command line, and the single line by which a later
// start passes a file, a port or a plain request to come forward. Both are driven by tables whose
// rows become separately named tests, with a refused command line shown as an empty optional and a
// refused line as the Invalid kind. The last test sends paths and port names through the writer
// and back through the reader, so the two must agree on escaping.
struct ArgumentCase {
    const char* name;
    std::vector<std::string> args;
    bool accepted;
    bool version;
    const char* file;
    const char* port;
    const char* archive = nullptr;   // nullptr: not given
};

// An empty value is refused for the port and the file but accepted for the archive, where it
// differs from leaving the option out. A repeated option or a second file is refused, while
// --version makes even an unknown option acceptable. After a double dash that same word is a file
// name.
const ArgumentCase kArgumentCases[] = {
    {"Nothing", {}, true, false, "", ""},
    {"AFile", {"cable.tsi"}, true, false, "cable.tsi", ""},
    {"APort", {"--port", "/dev/ttyUSB0"}, true, false, "", "/dev/ttyUSB0"},
    {"FileAndPortInAnyOrder", {"--port", "COM7", "a.tsi"}, true, false, "a.tsi", "COM7"},
    {"PortAfterTheFile", {"a.tsi", "--port", "/dev/pts/3"}, true, false, "a.tsi", "/dev/pts/3"},
    {"Version", {"--version"}, true, true, "", ""},
    {"VersionWinsOverAnythingElse", {"a.tsi", "--bogus", "--version"}, true, true, "", ""},
    {"AfterDoubleDashADashedNameIsAFile", {"--", "--version"}, true, false, "--version", ""},
    {"DashAloneIsAFile", {"-"}, true, false, "-", ""},
    {"UnknownOption", {"--bogus"}, false, false, "", ""},
    {"ShortOption", {"-p", "x"}, false, false, "", ""},
    {"PortWithoutValue", {"--port"}, false, false, "", ""},
    {"PortWithEmptyValue", {"--port", ""}, false, false, "", ""},
    {"PortTwice", {"--port", "a", "--port", "b"}, false, false, "", ""},
    {"TwoFiles", {"a.tsi", "b.tsi"}, false, false, "", ""},
    {"EmptyFile", {""}, false, false, "", ""},
    {"AnArchiveFile", {"--archive", "/srv/a.sqlite", "a.tsi"}, true, false, "a.tsi", "", "/srv/a.sqlite"},
    {"AServerConnection",
     {"--archive", "postgresql:///zepa?host=/run/pg"},
     true,
     false,
     "",
     "",
     "postgresql:///zepa?host=/run/pg"},
    {"AnEmptyArchiveIsTheDefaultOne", {"--archive", ""}, true, false, "", "", ""},
    {"ArchiveWithoutValue", {"--archive"}, false, false, "", ""},
    {"ArchiveTwice", {"--archive", "a", "--archive", "b"}, false, false, "", ""},
};

class ZepaArgumentsTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ZepaArgumentsTest, ParseAsTheUsageSays)
{
    const ArgumentCase& c = GetParam();
    const std::optional<ZepaArguments> parsed = parseZepaArguments(c.args);
    // Stops here on a mismatch, so the result is read below only when there is one.
    ASSERT_EQ(parsed.has_value(), c.accepted);
    EXPECT_EQ(asksForVersion(c.args), c.version);
    if (!parsed)
        return;
    EXPECT_EQ(parsed->version, c.version);
    EXPECT_EQ(parsed->file, c.file);
    EXPECT_EQ(parsed->port, c.port);
    // nullptr in the row becomes an empty optional, while "" becomes an optional holding an empty
    // string.
    EXPECT_EQ(parsed->archive, c.archive ? std::optional<std::string>(c.archive) : std::nullopt);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, ZepaArgumentsTest, ::testing::ValuesIn(kArgumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --help, and wrong usage, are answered before there is a display; only a
// single-dash word may be the toolkit's own option, which it takes first.
TEST(ZepaArguments, HelpAndToolkitOptionsAreSeenBeforeTheApplicationStarts)
{
    // A double dash ends the options for both questions, so "-- --help" asks for no help and "--
    // -platform" holds no toolkit option. A lone dash is not one either. Each row needs at least
    // one word, as the messages print the first.
    const struct {
        std::vector<std::string> args;
        bool help;
        bool toolkitOptions;
    } cases[] = {
        {{"--help"}, true, false},
        {{"a.tsi", "--help"}, true, false},
        {{"--", "--help"}, false, false},
        {{"--bogus"}, false, false},
        {{"-platform", "offscreen", "a.tsi"}, false, true},
        {{"a.tsi", "-style", "fusion"}, false, true},
        {{"-"}, false, false},
        {{"--", "-platform"}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(asksForHelp(c.args), c.help) << c.args.front();
        EXPECT_EQ(mayHoldToolkitOptions(c.args), c.toolkitOptions) << c.args.front();
    }
}

struct LineCase {
    const char* name;
    std::string line;
    HandOverRequest::Kind kind;
    std::string named;   // the path to open or the port to use
};

// Paths must be absolute in either the POSIX or the Windows form, on whichever system the test
// runs; "C:cable.tsi" and "\cable.tsi" both depend on a current folder or drive and are refused.
// The length limit counts the line end: "open /" is 6 bytes, so kMaxHandOverLine - 7 letters and
// the newline fill it exactly, and one letter more is refused.
const LineCase kLineCases[] = {
    {"Forward", "forward\n", HandOverRequest::Kind::Forward, ""},
    {"OpenAPosixPath", "open /home/u/cable.tsi\n", HandOverRequest::Kind::Open, "/home/u/cable.tsi"},
    {"OpenAWindowsPath", "open C:\\Users\\u\\cable.tsi\n", HandOverRequest::Kind::Open, "C:\\Users\\u\\cable.tsi"},
    {"OpenAShare", "open \\\\server\\share\\a.tsi\n", HandOverRequest::Kind::Open, "\\\\server\\share\\a.tsi"},
    {"EscapesDecode", "open /tmp/a%0Ab%25c%7F.tsi\n", HandOverRequest::Kind::Open, "/tmp/a\nb%c\x7F.tsi"},
    {"LowerCaseEscapes", "open /tmp/a%0ab\n", HandOverRequest::Kind::Open, "/tmp/a\nb"},
    {"Utf8StaysAsItIs", "open /tmp/Kabel-\xC3\xBC.tsi\n", HandOverRequest::Kind::Open, "/tmp/Kabel-\xC3\xBC.tsi"},
    {"RelativePath", "open cable.tsi\n", HandOverRequest::Kind::Invalid, ""},
    {"DriveRelativeWindowsPath", "open C:cable.tsi\n", HandOverRequest::Kind::Invalid, ""},
    {"DriveAlone", "open C:\n", HandOverRequest::Kind::Invalid, ""},
    {"RootOfTheCurrentDrive", "open \\cable.tsi\n", HandOverRequest::Kind::Invalid, ""},
    {"EmptyPath", "open \n", HandOverRequest::Kind::Invalid, ""},
    {"NoLineEnd", "open /tmp/a.tsi", HandOverRequest::Kind::Invalid, ""},
    {"UnknownWord", "run /bin/sh\n", HandOverRequest::Kind::Invalid, ""},
    {"ForwardWithMore", "forward now\n", HandOverRequest::Kind::Invalid, ""},
    {"RawControlCharacter", "open /tmp/a\rb\n", HandOverRequest::Kind::Invalid, ""},
    {"EscapedNul", "open /tmp/a%00b\n", HandOverRequest::Kind::Invalid, ""},
    {"EscapeCutShort", "open /tmp/a%4\n", HandOverRequest::Kind::Invalid, ""},
    {"EscapeNotHex", "open /tmp/a%zz\n", HandOverRequest::Kind::Invalid, ""},
    {"Empty", "", HandOverRequest::Kind::Invalid, ""},
    {"UseADevice", "port /dev/ttyUSB0\n", HandOverRequest::Kind::UsePort, "/dev/ttyUSB0"},
    {"UseAComPort", "port COM7\n", HandOverRequest::Kind::UsePort, "COM7"},
    {"PortEscapesDecode", "port /dev/odd%0Aname%25\n", HandOverRequest::Kind::UsePort, "/dev/odd\nname%"},
    {"EmptyPort", "port \n", HandOverRequest::Kind::Invalid, ""},
    {"PortWithEscapedNul", "port COM%007\n", HandOverRequest::Kind::Invalid, ""},
    {"PortWithRawControlCharacter", "port COM\r7\n", HandOverRequest::Kind::Invalid, ""},
    {"LongestAccepted", "open /" + std::string(kMaxHandOverLine - 7, 'a') + "\n", HandOverRequest::Kind::Open,
     "/" + std::string(kMaxHandOverLine - 7, 'a')},
    {"OneByteTooLong", "open /" + std::string(kMaxHandOverLine - 6, 'a') + "\n", HandOverRequest::Kind::Invalid, ""},
};

class HandOverLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(HandOverLineTest, ReadsOnlyABoundedRequestForAnAbsolutePathOrAPort)
{
    const LineCase& c = GetParam();
    const HandOverRequest request = parseHandOverLine(c.line);
    EXPECT_EQ(request.kind, c.kind);
    // The field that does not belong to the kind must stay empty, and a refused line leaves both
    // empty.
    EXPECT_EQ(request.path, c.kind == HandOverRequest::Kind::Open ? c.named : "");
    EXPECT_EQ(request.device, c.kind == HandOverRequest::Kind::UsePort ? c.named : "");
}

INSTANTIATE_TEST_SUITE_P(Lines, HandOverLineTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HandOverLine, AnyPathComesBackAsItWentOff)
{
    for (const std::string path :
         {std::string("/tmp/plain.tsi"), std::string("/tmp/line\nbreak.tsi"), std::string("/tmp/100%.tsi"),
          std::string("/tmp/\x01\x1F\x7F.tsi"), std::string("C:\\Kabel\\\xC3\xBC.tsi")}) {
        const std::string line = handOverLine(path);
        // The first newline must be the last byte, so one inside a path has to be escaped or the
        // line would end early. The percent sign needs it too: "100%.tsi" sent raw would read ".t"
        // as hex digits and be refused.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << path;
        const HandOverRequest request = parseHandOverLine(line);
        EXPECT_EQ(request.kind, HandOverRequest::Kind::Open) << path;
        EXPECT_EQ(request.path, path);
    }
    // Without a path the line is a bare "forward", since "open " with nothing after it is refused.
    EXPECT_EQ(handOverLine(""), "forward\n");
    // A port name need not be an absolute path, as COM7 shows, but its newline and percent sign
    // must survive the same way.
    for (const std::string device : {std::string("/dev/ttyUSB0"), std::string("COM7"), std::string("/dev/a b\n%")}) {
        const HandOverRequest request = parseHandOverLine(portHandOverLine(device));
        EXPECT_EQ(request.kind, HandOverRequest::Kind::UsePort) << device;
        EXPECT_EQ(request.device, device);
    }
}

}   // namespace
