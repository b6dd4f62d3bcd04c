/*
 * Turns one test's record and an optional reference into the texts, diagram and verdict to show.
 * inspectRecord sorts by record state first: an empty or damaged test returns early with a message
 * in place of its wiring, and a tested one is laid out either as measured or as checked against
 * the reference. inspectTest then adds the picture title.
 */
#include "inspect/test_inspection.h"

#include "results/result_row.h"
#include "results/wiring_check.h"
#include "results/wiring_findings.h"

namespace zepa {
namespace {

TestInspection inspectRecord(int testNumber, const ResultRecord& record,
                             const std::optional<WiringReference>& reference)
{
    TestInspection shown;
    // Test numbers start at 1 and rows at 0: test 5 is built as row 4.
    const ResultRow row = buildResultRow(record, testNumber - 1);
    shown.heading = "Test " + row.idText + "  " + row.pinText;

    // Empty and damaged tests are neither passed nor failed here, as in the list's marks.
    WiringCheck unchecked;
    switch (recordStateOf(record)) {
    case RecordState::Empty:
        shown.noWiringText = "Test " + row.idText + " is empty: no cable was tested in this slot.";
        shown.verdictText = verdictText(unchecked, 0, "");
        return shown;
    case RecordState::Damaged:
        shown.noWiringText =
            "Test " + row.idText + " is damaged: its record failed its checksum, so its wiring is not known.";
        // Only the verdict is set; the check itself is not run, since the record's wiring cannot
        // be relied on.
        unchecked.verdict = CheckVerdict::Damaged;
        shown.verdictText = verdictText(unchecked, 0, "");
        return shown;
    case RecordState::Tested:
        break;
    }

    // Without a reference, findings stay empty and the verdict keeps its default, as nothing was
    // compared.
    if (!reference) {
        shown.diagram = layoutDiagram(wiringMapOf(record));
        shown.verdictText = "No reference chosen: the links as tested";
    } else {
        const WiringCheck check = checkWiring(record, *reference);
        const std::vector<WiringFinding> findings = findingsOf(check);
        for (const WiringFinding& finding : findings)
            shown.findings.push_back(finding.text);
        shown.diagram = layoutDiagram(check);
        shown.verdictText = verdictText(check, findings.size(), reference->name(check.tested.pinCount));
        shown.verdict = check.passed() ? InspectionVerdict::Pass : InspectionVerdict::Fail;
    }
    // Worded from the diagram, so this must follow both branches that lay it out.
    shown.links = linksInWords(shown.diagram);
    return shown;
}

}   // namespace

TestInspection inspectTest(int testNumber, const ResultRecord& record, const std::optional<WiringReference>& reference)
{
    TestInspection shown = inspectRecord(testNumber, record, reference);
    // Joined here rather than in inspectRecord, which returns from several places: the heading and
    // verdict text are final by now.
    shown.pictureTitle = shown.heading + "  -  " + shown.verdictText;
    return shown;
}

TestInspection inspectTest(int testNumber, const ResultRecord& record, const ReferenceChoice& choice)
{
    return inspectTest(testNumber, record, choice.reference());
}

}   // namespace zepa
