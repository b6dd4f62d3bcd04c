/*
 * Decodes a stored record's link maps into a sorted list of line pairs, and turns lines and pairs
 * into fixed-width text and back. The pin count is settled first, since it bounds which groups and
 * bits are read. The order in which links are collected is what the lookup by binary search
 * depends on.
 */
#include "results/wiring_links.h"

#include <algorithm>

namespace zepa {

RecordState recordStateOf(const ResultRecord& record)
{
    if (record.pinCount == kEmptyPinCount)
        return RecordState::Empty;
    if (record.pinCount == kDamagedPinCount)
        return RecordState::Damaged;
    return RecordState::Tested;
}

int interpretedPinCount(const ResultRecord& record)
{
    // Damaged must be ruled out before the cap below, or its 255 would read as 40 pins.
    if (recordStateOf(record) != RecordState::Tested)
        return 0;
    return std::min<int>(record.pinCount, kMaxPins);
}

WiringMap wiringMapOf(const ResultRecord& record)
{
    WiringMap map;
    map.pinCount = interpretedPinCount(record);
    const int n = map.pinCount;
    if (n == 0)
        return map;

    // Pins 1..n read groups 0..n-1; the end-A ground line always reads group 40.
    auto collect = [&](int group, int endA) {
        // Pins ascending, then ground as the highest line number, keep the list sorted without a
        // sort; the end-A ground group is collected last for the same reason.
        for (int b = 1; b <= n; ++b) {
            if (isLinked(record, group, b))
                map.links.push_back({endA, b});
        }
        if (hasGroundLink(record, group))
            map.links.push_back({endA, kGroundLine});
    };
    for (int a = 1; a <= n; ++a)
        collect(a - 1, a);
    collect(kGroundGroup, kGroundLine);
    return map;
}

bool containsLink(const LinkList& links, WiringLink link)
{
    // Compares end A first, then end B; in an unsorted list a link that is present could be
    // missed.
    return std::binary_search(links.begin(), links.end(), link);
}

std::string lineName(char end, int line)
{
    std::string name(1, end);
    if (line == kGroundLine) {
        name += "GD";
    } else {
        name += char('0' + line / 10);
        name += char('0' + line % 10);
    }
    return name;
}

std::string linkText(WiringLink link)
{
    return lineName('A', link.endA) + '-' + lineName('B', link.endB);
}

std::optional<int> lineOfName(char end, std::string_view name)
{
    if (name.size() != 3 || name[0] != end)
        return std::nullopt;
    if (name.substr(1) == "GD")
        return kGroundLine;
    if (name[1] < '0' || name[1] > '9' || name[2] < '0' || name[2] > '9')
        return std::nullopt;
    const int line = (name[1] - '0') * 10 + (name[2] - '0');
    if (line < 1 || line > kMaxPins)
        return std::nullopt;
    return line;
}

std::optional<WiringLink> linkOfText(std::string_view text)
{
    // The length is tested first, so index 3 and the cut at 4 stay in range.
    if (text.size() != 7 || text[3] != '-')
        return std::nullopt;
    const std::optional<int> endA = lineOfName('A', text.substr(0, 3));
    const std::optional<int> endB = lineOfName('B', text.substr(4));
    if (!endA || !endB)
        return std::nullopt;
    return WiringLink{*endA, *endB};
}

}   // namespace zepa
