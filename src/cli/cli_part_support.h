#pragma once
// What the part commands and `check --part` share: a test named FILE:N, and a
// part found in the archive by NUMBER@REV (or NUMBER alone, for judging).

#include "archive/part.h"
#include "archive_store/archive_environment.h"
#include "cli/cli_commands.h"
#include "results/result_record.h"

#include <QString>

#include <optional>

struct CliSampleTest {
    std::optional<zepa::ResultRecord> record;
    int status = 0;   // without a record: the exit status, the message printed
};

// Test N of the result file FILE, given to `option` as FILE:N. Malformed is
// wrong usage; a file that cannot be read, or a test out of range, empty or
// damaged, gives `unusableStatus` (verify keeps 1 for a sample that differs).
CliSampleTest readSampleTest(const QString& text, const char* option, int unusableStatus, CliStreams streams);

struct CliPart {
    std::optional<zepa::Part> part;
    int status = 0;   // without a part: the exit status, the message printed
};

// The part `text` names in the archive `choice`. To judge (`forJudging`), the
// revision may be left out, then the approved one counts; and a draft is
// refused. Malformed is wrong usage; an unknown part, a draft for judging, or
// an archive that cannot be read fails (exit 1).
CliPart findPart(const QString& text, bool forJudging, const ArchiveChoice& choice, CliStreams streams);
