#pragma once
// A reply whose records mostly fail their checksum is stored as it came, but
// the success is not the whole story: a garbled line or a failing tester.

#include "results/result_record.h"

#include <string>

namespace zepa {

// "99 of 100 results are damaged: check the cable and the tester" when more
// than half of the set's tests are damaged; empty otherwise.
std::string damagedReplyWarning(const ResultSet& set);

}   // namespace zepa
