#include "report/lot_report.h"

#include "results/result_row.h"
#include "results/wiring_findings.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace zepa {

namespace {

bool judged(TestVerdict verdict)
{
    return verdict == TestVerdict::Pass || verdict == TestVerdict::Fail || verdict == TestVerdict::Error;
}

LotCounts countsOf(const std::vector<LotReportTest>& tests)
{
    LotCounts counts;
    // A cable's tests in time order: the first decides the first pass, the last the final one.
    std::map<std::string, std::pair<TestVerdict, TestVerdict>> bySerial;
    int unnamedCables = 0, unnamedPasses = 0;
    for (const LotReportTest& test : tests) {
        ++counts.tests;
        switch (test.verdict) {
        case TestVerdict::Pass:
            ++counts.pass;
            break;
        case TestVerdict::Fail:
            ++counts.fail;
            break;
        case TestVerdict::Empty:
            ++counts.empty;
            break;
        case TestVerdict::Error:
            ++counts.error;
            break;
        case TestVerdict::None:
            break;
        }
        if (!test.serial.empty())
            counts.serialsGiven = true;
        if (!judged(test.verdict))
            continue;
        if (test.serial.empty()) {
            ++unnamedCables;
            unnamedPasses += test.verdict == TestVerdict::Pass;
            continue;
        }
        const auto [entry, first] = bySerial.try_emplace(test.serial, test.verdict, test.verdict);
        if (!first) {
            entry->second.second = test.verdict;
            ++counts.retests;
        }
    }
    counts.cables = unnamedCables + int(bySerial.size());
    counts.firstPassCables = counts.finalPassCables = unnamedPasses;
    for (const auto& [serial, verdicts] : bySerial) {
        counts.firstPassCables += verdicts.first == TestVerdict::Pass;
        counts.finalPassCables += verdicts.second == TestVerdict::Pass;
    }
    return counts;
}

std::vector<FaultKindCount> paretoOf(const std::vector<LotReportTest>& tests)
{
    std::map<std::string, int> byKind;
    for (const LotReportTest& test : tests) {
        if (test.verdict == TestVerdict::Fail)
            for (const std::string& kind : test.findingKinds)
                ++byKind[kind];
        else if (test.verdict == TestVerdict::Error)
            ++byKind[findingKindName(int(FindingKind::Damaged))];
    }
    std::vector<FaultKindCount> pareto;
    for (const auto& [kind, count] : byKind)
        pareto.push_back({kind, count});
    std::stable_sort(pareto.begin(), pareto.end(),
                     [](const FaultKindCount& a, const FaultKindCount& b) { return a.count > b.count; });
    return pareto;
}

bool allDigits(const std::string& text)
{
    return !text.empty() && text.size() <= 3
           && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

}   // namespace

std::optional<WiringReference> storedReference(const std::string& name,
                                               const std::vector<const LotReportTest*>& uploadTests)
{
    // The command line stores REF as given; the window stores the reference's title.
    if (name == "straight" || name == "straight-through")
        return WiringReference::straight();
    if (name == "straight-gd" || name == "straight-through with ground")
        return WiringReference::straightWithGround();
    std::string number;
    if (allDigits(name))
        number = name;
    else if (name.size() == 8 && name.rfind("test ", 0) == 0 && allDigits(name.substr(5)))
        number = name.substr(5);   // "test 001", not "test 001 of the earlier results"
    if (number.empty())
        return std::nullopt;
    const int slot = std::stoi(number);
    for (const LotReportTest* test : uploadTests)
        if (test->slot == slot)
            return WiringReference::ofTest(test->record, "test " + testNumberText(slot));
    return std::nullopt;
}

LotReport makeLotReport(std::string lot, std::vector<LotReportTest> tests, std::string programVersion,
                        std::int64_t madeAt)
{
    LotReport report;
    report.lot = std::move(lot);
    report.programVersion = std::move(programVersion);
    report.madeAt = madeAt;
    report.tests = std::move(tests);
    report.counts = countsOf(report.tests);
    report.pareto = paretoOf(report.tests);

    std::map<std::int64_t, std::vector<const LotReportTest*>> byUpload;
    for (const LotReportTest& test : report.tests)
        byUpload[test.uploadId].push_back(&test);
    for (std::size_t i = 0; i < report.tests.size(); ++i) {
        const LotReportTest& test = report.tests[i];
        if (test.verdict != TestVerdict::Fail && test.verdict != TestVerdict::Error)
            continue;
        const std::optional<WiringReference> reference = storedReference(test.reference, byUpload[test.uploadId]);
        report.failed.push_back({i, inspectTest(test.slot, test.record, reference)});
    }
    return report;
}

std::string faultKindTitle(const std::string& kind)
{
    std::string title = kind;
    std::replace(title.begin(), title.end(), '-', ' ');
    if (!title.empty())
        title[0] = char(std::toupper(static_cast<unsigned char>(title[0])));
    return title;
}

std::string percentText(int part, int whole)
{
    if (whole <= 0)
        return "-";
    const long long tenths = (1000LL * part + whole / 2) / whole;
    return std::to_string(tenths / 10) + '.' + std::to_string(tenths % 10) + " %";
}

}   // namespace zepa
