#include "cli/test_number_argument.h"

#include "results/result_record.h"

namespace zepa {

std::optional<int> parseTestNumber(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > kRecordSlots)   // also ends a long run of digits before it overflows
            return std::nullopt;
    }
    if (value < 1)
        return std::nullopt;
    return value;
}

}   // namespace zepa
