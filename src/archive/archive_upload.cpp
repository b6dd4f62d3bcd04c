/*
 * Turns a raw result set into what the archive stores, and stored tests back into a result set.
 * contentOf does the main work: it hashes the set, checks each record in use against the
 * reference, and gathers verdicts, finding counts and totals. The name functions translate
 * verdicts and finding kinds to their stored words.
 */
#include "archive/archive_upload.h"

#include "results/finding_kind_names.h"
#include "results/wiring_check.h"
#include "results/wiring_findings.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace zepa {

// Hashes the count byte and the records in use, so bytes left in later slots make no difference:
// with 3 tests that is 1 + 3 * 249 = 748 bytes. The count is capped at kRecordSlots to stay inside
// the set.
Sha256Digest contentHashOf(const ResultSet& set)
{
    const int count = std::min<int>(set.count, kRecordSlots);
    const auto bytes = bytesOf(set);
    return sha256(bytes.first(1 + std::size_t(count) * kRecordSize));
}

namespace {

// Without a reference the check ran against a mere substitute, so a match or a difference means
// nothing and gives None; empty and damaged hold either way.
TestVerdict verdictOf(const WiringCheck& check, bool referenced)
{
    switch (check.verdict) {
    case CheckVerdict::Empty:
        return TestVerdict::Empty;
    case CheckVerdict::Damaged:
        return TestVerdict::Error;
    case CheckVerdict::Pass:
        return referenced ? TestVerdict::Pass : TestVerdict::None;
    case CheckVerdict::PinsDiffer:
    case CheckVerdict::LinksDiffer:
        return referenced ? TestVerdict::Fail : TestVerdict::None;
    }
    return TestVerdict::None;
}

}   // namespace

UploadContent contentOf(const ResultSet& set, const std::optional<WiringReference>& reference)
{
    UploadContent content;
    content.contentHash = contentHashOf(set);
    // Without a reference the check still tells empty and damaged tests apart.
    const WiringReference checkedAgainst = reference.value_or(WiringReference::straight());
    const int count = std::min<int>(set.count, kRecordSlots);
    for (int index = 0; index < count; ++index) {
        const ResultRecord& record = set.records[index];
        ArchivedTest test;
        test.slot = index + 1;
        std::memcpy(test.record.data(), &record, kRecordSize);
        test.pinCount = record.pinCount;
        const WiringCheck check = checkWiring(record, checkedAgainst);
        test.verdict = verdictOf(check, reference.has_value());
        if (test.verdict == TestVerdict::Fail) {
            // The map merges findings of one kind and sorts them by key, the order ArchivedTest
            // promises: open, short, open becomes open 2, short 1.
            std::map<std::string, int> byKind;
            for (const WiringFinding& finding : findingsOf(check))
                ++byKind[findingKindName(int(finding.kind))];
            for (const auto& [kind, findings] : byKind)
                test.findings.push_back({kind, findings});
        }
        switch (test.verdict) {
        case TestVerdict::Pass:
            ++content.counts.pass;
            break;
        case TestVerdict::Fail:
            ++content.counts.fail;
            break;
        case TestVerdict::Empty:
            ++content.counts.empty;
            break;
        case TestVerdict::Error:
            ++content.counts.error;
            break;
        // Tests without a verdict enter no total, so the counts can add up to less than the number
        // of tests.
        case TestVerdict::None:
            break;
        }
        content.tests.push_back(std::move(test));
    }
    return content;
}

const char* verdictName(TestVerdict verdict)
{
    switch (verdict) {
    case TestVerdict::Pass:
        return "PASS";
    case TestVerdict::Fail:
        return "FAIL";
    case TestVerdict::Empty:
        return "EMPTY";
    case TestVerdict::Error:
        return "ERROR";
    case TestVerdict::None:
        break;
    }
    return "";
}

// Compares with verdictName's own words, so both directions share one spelling; an empty or
// unknown name gives None.
TestVerdict verdictNamed(std::string_view name)
{
    for (TestVerdict verdict : {TestVerdict::Pass, TestVerdict::Fail, TestVerdict::Empty, TestVerdict::Error})
        if (name == verdictName(verdict))
            return verdict;
    return TestVerdict::None;
}

const char* findingKindName(int kind)
{
    return findingKindKey(FindingKind(kind));
}

ResultRecord resultRecordOf(const ArchivedTest& test)
{
    ResultRecord record;
    std::memcpy(&record, test.record.data(), kRecordSize);
    return record;
}

// Each test goes back to its own slot, whatever the order of the list. Tests 2 and 5 alone give a
// count of 5 with slots 1, 3 and 4 left zeroed; if a slot comes twice, the later test stays.
ResultSet resultSetOf(const std::vector<ArchivedTest>& tests)
{
    ResultSet set{};
    for (const ArchivedTest& test : tests) {
        if (test.slot < 1 || test.slot > kRecordSlots)
            continue;
        std::memcpy(&set.records[test.slot - 1], test.record.data(), kRecordSize);
        set.count = std::max<std::uint8_t>(set.count, std::uint8_t(test.slot));
    }
    return set;
}

}   // namespace zepa
