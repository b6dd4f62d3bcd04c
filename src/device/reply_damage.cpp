/*
 * Counts the damaged records among the set's used slots.
 */
#include "device/reply_damage.h"

#include <algorithm>

namespace zepa {

std::string damagedReplyWarning(const ResultSet& set)
{
    const int count = std::min<int>(set.count, kRecordSlots);
    const int damaged = int(std::count_if(set.records, set.records + count, [](const ResultRecord& record) {
        return record.pinCount == kDamagedPinCount;
    }));
    // Exactly half stays silent: 50 of 100 returns here, 51 warns. An empty set returns too.
    if (2 * damaged <= count)
        return {};
    return std::to_string(damaged) + " of " + std::to_string(count)
           + " results are damaged: check the cable and the tester";
}

}   // namespace zepa
