// Arbitrary 249-byte records through the wiring analysis and the list filling.
#include "results/result_list.h"
#include "results/result_row.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zepa::ResultRecord record{};
    // A short input leaves the rest of the record zero; bytes beyond the record are not copied.
    std::memcpy(&record, data, std::min(size, sizeof record));
    // The input's length picks the slot, so the index stays below kRecordSlots whatever the size.
    const zepa::ResultRow row = zepa::buildResultRow(record, int(size % zepa::kRecordSlots));
    for (const std::string& text : row.wiringTexts) {
        if (text.size() > zepa::kWiringColumnWidth)
            __builtin_trap();
    }

    zepa::ResultSet set{};
    set.count = 1;
    set.records[0] = record;
    zepa::verifyChecksums(set);
    zepa::ResultTable table;
    zepa::fillResultList(table, set);
    return 0;
}
