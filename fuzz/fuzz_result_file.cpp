// Arbitrary bytes read as a result file; whatever is accepted must save and read back the same.
#include "files/result_file.h"
#include "results/result_list.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zepa::ResultSet set{};
    std::memset(&set, 0xA5, sizeof set);   // a set that already held something
    const zepa::ResultSet before = set;
    const auto outcome = zepa::parseResultFile({data, size}, set);
    if (outcome != zepa::ReadOutcome::Opened) {
        if (std::memcmp(&set, &before, sizeof set) != 0)
            __builtin_trap();   // a refused file must change nothing
        return 0;
    }
    if (set.count > zepa::kRecordSlots)
        __builtin_trap();

    zepa::ResultTable table;
    zepa::fillResultList(table, set);

    const std::string saved = zepa::writeResultFile(set);
    zepa::ResultSet reread{};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(saved.data());
    if (zepa::parseResultFile({bytes, saved.size()}, reread) != zepa::ReadOutcome::Opened)
        __builtin_trap();
    if (std::memcmp(&reread, &set, 1 + zepa::kRecordSize * set.count) != 0)
        __builtin_trap();
    return 0;
}
