#pragma once
// Each finding kind's one name for people, which begins its finding's text
// ("Open: line 05 ..."), and the key the archive stores for it ("not-connected").
// The findings, the lot report and the archive all name kinds through here.

#include "results/wiring_findings.h"

#include <optional>
#include <string>
#include <string_view>

namespace zepa {

// "Open", "Crossed", "Ground open", "Not checked", ...
const char* findingKindTitle(FindingKind kind);

// "open", "not-connected", "ground-open", "damaged", ...
const char* findingKindKey(FindingKind kind);

// The kind a stored key stands for; nothing for a key no kind has.
std::optional<FindingKind> findingKindOfKey(std::string_view key);

// The title of a stored key; a key no kind has is shown as stored, dashes as
// spaces and capitalised ("odd-kind" -> "Odd kind").
std::string storedFindingKindTitle(std::string_view key);

}   // namespace zepa
