// Parts without Qt: the rule for part numbers and revisions, the wire list of a
// drawing line by line, where a part's links come from, a sample held against
// the drawing, and judging a test by a part exactly as check judges it.

#include "archive/part.h"
#include "archive/part_wiring.h"
#include "archive/wire_list.h"
#include "record_builder.h"
#include "results/wiring_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zepa;
using zepa::test::RecordBuilder;

// Each row pairs a text with the one problem it must report, or with nullopt when it passes. The
// limit is counted in bytes: 64 pass and 65 are too long.
TEST(PartNames, EachRefusedNameSaysWhyAndFineOnesPass)
{
    // The text is a std::string and not a plain pointer, because one row carries a zero byte in
    // its middle.
    struct Case {
        const char* name;
        std::string text;
        std::optional<PartNameProblem> problem;
    };
    // Literals are split after a hex escape because the escape takes in every hex digit that
    // follows: written in one piece, the b and e of "bel" would join the byte before them. The NUL
    // row gives its length, 3, since a string built from the pointer alone would end after the W.
    const Case cases[] = {
        {"plain", "W-1234/5", std::nullopt},
        {"letters beyond ASCII",
         "K\xc3\xa4"
         "bel-7",
         std::nullopt},
        {"64 bytes", std::string(64, 'x'), std::nullopt},
        {"empty", "", PartNameProblem::Empty},
        {"space", "W 1234", PartNameProblem::Blank},
        {"no-break space",
         "W\xc2\xa0"
         "1234",
         PartNameProblem::Blank},
        {"ideographic space",
         "W\xe3\x80\x80"
         "1",
         PartNameProblem::Blank},
        {"tab", "W\t1", PartNameProblem::Control},
        {"line break", "W\n1", PartNameProblem::Control},
        {"NUL", std::string("W\0001", 3), PartNameProblem::Control},
        {"C1 control",
         "W\xc2\x85"
         "1",
         PartNameProblem::Control},
        {"double quote", "W\"1", PartNameProblem::Quote},
        {"single quote", "W'1", PartNameProblem::Quote},
        {"backtick", "W`1", PartNameProblem::Quote},
        {"typographic quote",
         "W\xe2\x80\x9c"
         "1",
         PartNameProblem::Quote},
        {"Latin-1 byte",
         "K\xe4"
         "bel",
         PartNameProblem::NotUtf8},
        {"cut UTF-8", "K\xc3", PartNameProblem::NotUtf8},
        {"at sign", "W@1", PartNameProblem::At},
        {"65 bytes", std::string(65, 'x'), PartNameProblem::TooLong},
    };
    // The message is checked only where a problem is expected, and it must contain the word the
    // caller passed for the field.
    for (const Case& c : cases) {
        EXPECT_EQ(partNameProblem(c.text), c.problem) << c.name;
        if (c.problem)
            EXPECT_NE(partNameProblemText("part number", *c.problem).find("part number"), std::string::npos);
    }
    // The number is fine here and the revision holds a space, so the problem must be reported
    // under the word "revision".
    EXPECT_EQ(partKeyProblem({"W-1", "B 2"}), partNameProblemText("revision", PartNameProblem::Blank));
}

// The second argument says whether a number without a revision is accepted: with true it gives a
// key with an empty revision, with false it gives no key and an error that shows the expected
// form.
TEST(PartNames, NumberAtRevisionIsReadBackAsGiven)
{
    ParsedPartKey parsed = parsePartKeyText("W-1234@C", false);
    ASSERT_TRUE(parsed.key);
    EXPECT_EQ(*parsed.key, (PartKey{"W-1234", "C"}));
    EXPECT_EQ(partKeyText(*parsed.key), "W-1234@C");
    parsed = parsePartKeyText("W-1234", true);
    ASSERT_TRUE(parsed.key);
    EXPECT_EQ(*parsed.key, (PartKey{"W-1234", ""}));
    // In turn: no revision at all, an empty revision, an empty number, a blank in the number, and
    // a second at sign.
    for (const char* wrong : {"W-1234", "W-1234@", "@C", "W 1@C", "W@1@C"})
        EXPECT_FALSE(parsePartKeyText(wrong, false).key) << wrong;
    EXPECT_NE(parsePartKeyText("W-1234", false).error.find("NUMBER@REV"), std::string::npos);
}

// Writing and reading the stored text must be exact inverses, so the reader accepts only the form
// the writer produces and repairs nothing. Empty text is a valid, empty list and not a failure.
TEST(PartLinks, AreKeptInChecksWordsAndOnlyThoseAreReadBack)
{
    // Pins are written with two digits and the ground line as GD, so {12, kGroundLine} becomes
    // A12-BGD.
    const LinkList links = {{1, 1}, {2, 3}, {12, kGroundLine}, {kGroundLine, kGroundLine}};
    const std::string text = partLinksText(links);
    EXPECT_EQ(text, "A01-B01 A02-B03 A12-BGD AGD-BGD");
    EXPECT_EQ(partLinksOfText(text, 12), links);
    EXPECT_EQ(partLinksOfText("", 12), LinkList{});
    // Each text departs from the written form in one way: a double space, wrong order, a repeated
    // link, a trailing space, a comma, lower case, and pin 13 of 12.
    for (const char* wrong :
         {"A01-B01  A02-B03", "A02-B03 A01-B01", "A01-B01 A01-B01", "A01-B01 ", "A01,B01", "a01-b01", "A13-B01"})
        EXPECT_FALSE(partLinksOfText(wrong, 12)) << wrong;
}

// With 12 pins as the default, A13 is a pin the tester has but the part lacks, which the refusals
// below tell apart from A41.
WireListReading read(const std::string& text, int pins = 12)
{
    return readWireList(text, pins);
}

TEST(WireList, ReadsEveryFormADrawingsExportTakes)
{
    // One list mixes what an export may hold: a byte order mark, a header, a comment, an empty
    // line, both line endings, spaces around fields, comma or dash, end B named first, and a last
    // line without a line break.
    const std::string list =
        "\xef\xbb\xbf"
        "From,To\r\n"
        "# connector X1 to X2\r\n"
        "A01,B01\r\n"
        "\r\n"
        "  A02 , B03  \r\n"
        "A12-BGD\n"
        "B05,A04\n"
        "AGD,BGD";
    const WireListReading reading = read(list);
    ASSERT_TRUE(reading.links) << wireListErrorText(reading.error);
    // The links come out sorted and with end A first, whatever the order in the file: B05,A04 is
    // given after A12-BGD but is listed before it as A04-B05.
    EXPECT_EQ(partLinksText(*reading.links), "A01-B01 A02-B03 A04-B05 A12-BGD AGD-BGD");
}

TEST(WireList, AWrongLineIsRefusedWithItsNumberAndWhy)
{
    struct Case {
        const char* name;
        std::string text;
        WireListFailure failure;
        int line;
        const char* words;
    };
    const Case cases[] = {
        {"empty file", "", WireListFailure::NoLinks, 0, "holds no link"},
        {"only a header and comments", "from,to\n# none yet\n\n", WireListFailure::NoLinks, 0, "holds no link"},
        {"binary bytes", std::string("A01,B01\n\0\x01\x02", 11), WireListFailure::NotText, 0, "binary"},
        {"not UTF-8",
         "A01,B01\n# K\xe4"
         "bel\n",
         WireListFailure::NotText, 0, "UTF-8"},
        {"one pin", "A01,B01\nA02\n", WireListFailure::NotTwoPins, 2, "line 2: \"A02\" is not a link"},
        {"three pins", "A01,B01,B02\n", WireListFailure::NotTwoPins, 1, "is not a link"},
        {"empty field", "A01,\n", WireListFailure::NotTwoPins, 1, "is not a link"},
        {"a second header", "from,to\nfrom,to\n", WireListFailure::UnknownPin, 2, "\"from\" is not a pin"},
        {"unknown pin", "A01,B01\r\nA01,X01\r\n", WireListFailure::UnknownPin, 2, "line 2: \"X01\" is not a pin"},
        {"one digit", "A1,B1\n", WireListFailure::UnknownPin, 1, "\"A1\" is not a pin"},
        {"pin zero", "A00,B01\n", WireListFailure::UnknownPin, 1, "is not a pin"},
        {"above the tester's 40", "A41,B01\n", WireListFailure::UnknownPin, 1, "is not a pin"},
        {"lower case", "a01,b01\n", WireListFailure::UnknownPin, 1, "is not a pin"},
        {"above the part's pins", "A01,B01\nA13,B13\n", WireListFailure::PinBeyond, 2,
         "line 2: A13 is beyond the part's 12 pins"},
        {"both at end A", "A01,A02\n", WireListFailure::SameEnd, 1, "links two pins of one end"},
        {"a pin to itself", "B03-B03\n", WireListFailure::SameEnd, 1, "links two pins of one end"},
        {"twice", "A01,B01\nA02,B02\nA01-B01\n", WireListFailure::Twice, 3,
         "line 3: A01-B01 is given twice (first on line 1)"},
        {"twice, either end first", "A01,B02\nB02,A01\n", WireListFailure::Twice, 2, "given twice"},
    };
    for (const Case& c : cases) {
        const WireListReading reading = read(c.text);
        EXPECT_FALSE(reading.links) << c.name;
        EXPECT_EQ(reading.error.failure, c.failure) << c.name;
        EXPECT_EQ(reading.error.line, c.line) << c.name;
        const std::string text = wireListErrorText(reading.error);
        EXPECT_NE(text.find(c.words), std::string::npos) << c.name << ": " << text;
    }
}

// toGroundB(4) adds A04-BGD and groundsJoined adds AGD-BGD to the four straight links. A record
// with 0 or 255 pins yields no wiring at all.
TEST(PartWiring, AGoldenTestAndStraightThroughGiveTheLinksCheckReads)
{
    const ResultRecord golden = RecordBuilder().pins(4).straight().toGroundB(4).groundsJoined();
    const std::optional<WiringMap> wiring = wiringOfTest(golden);
    ASSERT_TRUE(wiring);
    EXPECT_EQ(wiring->pinCount, 4);
    EXPECT_EQ(partLinksText(wiring->links), "A01-B01 A02-B02 A03-B03 A04-B04 A04-BGD AGD-BGD");
    EXPECT_FALSE(wiringOfTest(RecordBuilder().pins(0)));
    EXPECT_FALSE(wiringOfTest(RecordBuilder().pins(255)));

    // The flag adds only the link between the two ground lines; the pin count stays 3.
    EXPECT_EQ(partLinksText(straightWiring(3, false).links), "A01-B01 A02-B02 A03-B03");
    EXPECT_EQ(partLinksText(straightWiring(3, true).links), "A01-B01 A02-B02 A03-B03 AGD-BGD");
    EXPECT_EQ(straightWiring(3, true).pinCount, 3);
}

TEST(PartWiring, ASampleIsHeldAgainstTheDrawingLinkByLink)
{
    const WiringMap drawing = straightWiring(6, true);
    // Pins 2 and 5 crossed, pin 6 open, and a short from pin 1 to the ground line.
    const ResultRecord sample =
        RecordBuilder().pins(6).link(1, 1).toGroundB(1).link(2, 5).link(3, 3).link(4, 4).link(5, 2).groundsJoined();
    // Differences follow the order of the links, with missing and extra ones mixed. The crossing
    // of pins 2 and 5 gives four entries, two missing and two extra, while links found on both
    // sides, such as A01-B01, are left out.
    const std::vector<std::string> expected = {"extra A01-BGD", "missing A02-B02", "extra A02-B05",
                                               "extra A05-B02", "missing A05-B05", "missing A06-B06"};
    EXPECT_EQ(wiringDifferences(drawing, sample), expected);
    EXPECT_EQ(wiringDifferences(drawing, RecordBuilder().pins(6).straight().groundsJoined()),
              std::vector<std::string>{});
    // A different pin count is reported alone: the links of pins 7 and 8, which the drawing lacks,
    // are not listed as extra.
    EXPECT_EQ(wiringDifferences(drawing, RecordBuilder().pins(8).straight().groundsJoined()),
              std::vector<std::string>{"pins 8, drawing 6"});
}

// Both references are built from the same golden links, one through a part and one straight from
// the test, so every field compared below must agree for each record.
TEST(PartJudging, APartsLinksJudgeATestAsTheSameLinksDoAsAReferenceTest)
{
    const ResultRecord golden = RecordBuilder().pins(5).straight().toGroundB(5);
    Part part;
    part.key = {"W-1", "A"};
    part.pinCount = 5;
    part.links = wiringOfTest(golden)->links;
    part.state = PartState::Approved;
    const WiringReference byPart = partReference(part);
    const WiringReference byTest = *WiringReference::ofTest(golden, "test 001");
    // The records cover a full match, a missing ground link, an extra link, another pin count, and
    // the two counts that yield no wiring.
    const ResultRecord tested[] = {
        golden,
        RecordBuilder().pins(5).straight(),
        RecordBuilder().pins(5).straight().toGroundB(5).link(1, 2),
        RecordBuilder().pins(6).straight().toGroundB(5),
        RecordBuilder().pins(0),
        RecordBuilder().pins(255),
    };
    for (const ResultRecord& record : tested) {
        const WiringCheck a = checkWiring(record, byPart);
        const WiringCheck b = checkWiring(record, byTest);
        EXPECT_EQ(a.verdict, b.verdict);
        EXPECT_EQ(a.missing, b.missing);
        EXPECT_EQ(a.extra, b.extra);
        EXPECT_EQ(a.expected.pinCount, b.expected.pinCount);
    }
    EXPECT_EQ(byPart.name(5), "part W-1@A");
}

// The approval time decides, not the letter of the revision or its place in the list, and drafts
// never count.
TEST(PartRevisions, TheOneApprovedLastJudgesWhenNoneIsNamed)
{
    const auto revision = [](const char* rev, PartState state, std::int64_t approvedAt) {
        Part part;
        part.key = {"W-1", rev};
        part.state = state;
        part.approvedAt = approvedAt;
        return part;
    };
    std::vector<Part> revisions = {revision("A", PartState::Approved, 100), revision("B", PartState::Approved, 200),
                                   revision("C", PartState::Draft, 0)};
    // The flag starts as true so that the check below proves the call cleared it.
    bool ambiguous = true;
    ASSERT_NE(currentApprovedRevision(revisions, &ambiguous), nullptr);
    EXPECT_EQ(currentApprovedRevision(revisions)->key.revision, "B");
    EXPECT_FALSE(ambiguous);
    // D now ties with B at 200, so neither is chosen: the answer is null and the flag is set.
    revisions.push_back(revision("D", PartState::Approved, 200));
    EXPECT_EQ(currentApprovedRevision(revisions, &ambiguous), nullptr);
    EXPECT_TRUE(ambiguous);
    // Without an approved revision the answer is null too, but the flag is false; only the flag
    // tells this case from a tie.
    EXPECT_EQ(currentApprovedRevision({revision("A", PartState::Draft, 0)}, &ambiguous), nullptr);
    EXPECT_FALSE(ambiguous);
}

}   // namespace
