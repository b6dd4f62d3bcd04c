#include "results/result_record.h"

#include <algorithm>
#include <numeric>

namespace zepa {

std::uint8_t computeChecksum(const ResultRecord& record)
{
    const auto groups = bytesOf(record).subspan(1, sizeof(record.groups));
    return std::accumulate(groups.begin(), groups.end(), std::uint8_t{0},
                           [](std::uint8_t sum, std::uint8_t byte) { return std::uint8_t(sum + byte); });
}

void verifyChecksums(ResultSet& set)
{
    // A count above 100 never reaches here from a sound reply; the bound keeps us inside the set anyway.
    const int count = std::min<int>(set.count, kRecordSlots);
    for (int slot = 0; slot < count; ++slot) {
        ResultRecord& record = set.records[slot];
        if (record.pinCount == kEmptyPinCount)
            continue;
        if (computeChecksum(record) != record.checksum)
            record.pinCount = kDamagedPinCount;
    }
}

}   // namespace zepa
