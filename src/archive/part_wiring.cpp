#include "archive/part_wiring.h"

#include "results/wiring_check.h"

namespace zepa {

std::optional<WiringMap> wiringOfTest(const ResultRecord& record)
{
    if (recordStateOf(record) != RecordState::Tested)
        return std::nullopt;
    return wiringMapOf(record);
}

WiringMap straightWiring(int pinCount, bool withGround)
{
    const WiringReference reference = withGround ? WiringReference::straightWithGround() : WiringReference::straight();
    return reference.expectedFor(pinCount);
}

std::vector<std::string> wiringDifferences(const WiringMap& drawing, const ResultRecord& sample)
{
    const WiringCheck check = checkWiring(sample, WiringReference::ofWiring(drawing, "drawing"));
    std::vector<std::string> lines;
    if (check.verdict == CheckVerdict::PinsDiffer) {
        lines.push_back("pins " + std::to_string(check.tested.pinCount) + ", drawing "
                        + std::to_string(check.expected.pinCount));
        return lines;
    }
    // Both lists ascend: merged, they read by pin.
    auto missing = check.missing.begin();
    auto extra = check.extra.begin();
    while (missing != check.missing.end() || extra != check.extra.end()) {
        if (extra == check.extra.end() || (missing != check.missing.end() && *missing < *extra))
            lines.push_back("missing " + linkText(*missing++));
        else
            lines.push_back("extra " + linkText(*extra++));
    }
    return lines;
}

}   // namespace zepa
