/*
 * Turns a lot's stored tests into the figures and lists of a LotReport. makeLotReport first moves
 * the tests into the report, then runs over them for the verdict and cable counts, for the faults
 * by kind, and for a fresh inspection of each failed test. Cables are told apart by serial, and a
 * test without one stands for a cable of its own in the fault table.
 */
#include "report/lot_report.h"

#include "results/finding_kind_names.h"

#include <algorithm>
#include <map>
#include <set>

namespace zepa {

namespace {

LotCounts countsOf(const std::vector<StoredTest>& tests)
{
    LotCounts counts;
    CableTally cables;
    for (const StoredTest& test : tests) {
        ++counts.tests;
        counts.add(test.verdict);
        counts.serialsGiven = counts.serialsGiven || !test.serial.empty();
        cables.add(test.serial, test.verdict);
    }
    // The cast assigns only the CableCounts base, leaving the verdicts and the test count gathered
    // in the loop untouched.
    static_cast<CableCounts&>(counts) = cables.counts();
    return counts;
}

// A failed test's cable: its serial, or the test alone when it has none.
std::string cableOf(const StoredTest& test, std::size_t index)
{
    // The prefixes keep the two sorts of key apart: test 3 without a serial is "#3", while a
    // serial "#3" becomes "s#3".
    return test.serial.empty() ? '#' + std::to_string(index) : 's' + test.serial;
}

std::vector<FaultKindCount> paretoOf(const std::vector<StoredTest>& tests, int& failedCables)
{
    std::map<std::string, std::set<std::string>> cablesByKind;
    std::map<std::string, int> findingsByKind;
    std::set<std::string> failed;
    for (std::size_t i = 0; i < tests.size(); ++i) {
        const StoredTest& test = tests[i];
        std::vector<std::pair<std::string, int>> titles;   // as people read the kind, and its findings
        // A failed test without findings still counts as a failed cable but adds to no kind. An
        // ERROR test counts as one finding of the damaged kind.
        if (test.verdict == TestVerdict::Fail)
            for (const FindingCount& finding : test.findings)
                titles.emplace_back(storedFindingKindTitle(finding.kind), finding.count);
        else if (test.verdict == TestVerdict::Error)
            titles.emplace_back(findingKindTitle(FindingKind::Damaged), 1);
        else
            continue;
        const std::string cable = cableOf(test, i);
        failed.insert(cable);
        for (const auto& [title, findings] : titles) {
            // The set counts a cable once per kind while the findings add up: a cable failing
            // twice with 3 and 2 opens gives 1 cable and 5 findings.
            cablesByKind[title].insert(cable);
            findingsByKind[title] += findings;
        }
    }
    failedCables = int(failed.size());
    std::vector<FaultKindCount> pareto;
    for (const auto& [kind, cables] : cablesByKind)
        pareto.push_back({kind, int(cables.size()), findingsByKind[kind]});
    // The map delivers the kinds by name, and the stable sort keeps that order among kinds with
    // equal cable counts.
    std::stable_sort(pareto.begin(), pareto.end(),
                     [](const FaultKindCount& a, const FaultKindCount& b) { return a.cables > b.cables; });
    return pareto;
}

}   // namespace

LotReport makeLotReport(std::string lot, std::vector<StoredTest> tests, std::string programVersion, std::int64_t madeAt)
{
    LotReport report;
    report.lot = std::move(lot);
    report.programVersion = std::move(programVersion);
    report.madeAt = madeAt;
    report.tests = std::move(tests);
    // From here on the code must read report.tests, because the parameter has been moved from.
    report.counts = countsOf(report.tests);
    report.pareto = paretoOf(report.tests, report.failedCables);
    for (std::size_t i = 0; i < report.tests.size(); ++i) {
        const StoredTest& test = report.tests[i];
        if (test.verdict != TestVerdict::Fail && test.verdict != TestVerdict::Error)
            continue;
        report.failed.push_back(
            {i, inspectTest(test.slot, resultRecordOf(test), wiringReferenceOf(test.upload.reference))});
    }
    return report;
}

std::string percentText(int part, int whole)
{
    if (whole <= 0)
        return "-";
    // Adding half the divisor rounds to the nearest tenth: 2 of 3 gives (2000 + 1) / 3 = 667,
    // shown as "66.7 %". The 1000LL makes the product long long, so large counts don't overflow
    // int.
    const long long tenths = (1000LL * part + whole / 2) / whole;
    return std::to_string(tenths / 10) + '.' + std::to_string(tenths % 10) + " %";
}

}   // namespace zepa
