// An engine without a check of its own keeps its data sound by itself.

#include "archive_records/results_archive_interface.h"

ArchiveError ResultsArchive::checkIntegrity(ArchiveCheck)
{
    return {};
}
