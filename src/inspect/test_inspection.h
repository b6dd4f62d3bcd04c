#pragma once
// Everything the inspector window shows for one test, worked out without Qt:
// its heading, the verdict against the chosen reference, the differences in
// plain words (the same texts `zepa-cli check` readers get from the findings),
// the picture's layout and its links in words.

#include "inspect/wiring_diagram.h"
#include "results/reference_choice.h"
#include "results/result_record.h"

#include <string>
#include <vector>

namespace zepa {

enum class InspectionVerdict { NotChecked, Pass, Fail };

struct TestInspection {
    std::string heading;   // "Test 005  (08pin)", "Test 003  (Empty)"
    InspectionVerdict verdict = InspectionVerdict::NotChecked;
    std::string verdictText;             // "PASS: matches reference ...", "FAIL: ..."; or why nothing is checked
    std::vector<std::string> findings;   // the differences, one sentence each; none without a reference
    WiringDiagram diagram;               // empty for empty and damaged tests
    std::vector<std::string> links;      // the picture's links in words, in its order
    std::string noWiringText;            // for an empty picture: what to show in its place
    std::string pictureTitle;            // the saved picture's title line: heading and verdict,
                                         // "Test 004  (08pin)  -  FAIL: 2 differences from \"test 001\""
};

// Test `testNumber` (1..100) holding `record`, checked against `choice` when one is chosen.
TestInspection inspectTest(int testNumber, const ResultRecord& record, const ReferenceChoice& choice);
// The same against `reference`, or unchecked without one.
TestInspection inspectTest(int testNumber, const ResultRecord& record, const std::optional<WiringReference>& reference);

}   // namespace zepa
