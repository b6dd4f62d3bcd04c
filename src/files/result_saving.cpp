/*
 * Joins the two halves of a Save: saveFileContents builds all the bytes in memory, then
 * replaceFileContents puts them at the target path, and its result becomes the SaveOutcome.
 */
#include "files/result_saving.h"

#include "files/file_replacement.h"
#include "files/file_system_path.h"

SaveOutcome saveResults(const zepa::SaveTarget& target, const zepa::ResultSet& set, const zepa::ResultCells& cells,
                        std::int64_t saveTime)
{
    return {replaceFileContents(fromFileSystemPath(target.path),
                                zepa::saveFileContents(target.format, set, cells, saveTime))};
}

std::string saveFailedMessage(const zepa::SaveTarget& target, const zepa::FileWriteFailure& failure)
{
    return zepa::saveFileFailedText(pathText(target.path), failure);
}
