#pragma once
// Writing a file in place of another without ever leaving it half-written: the
// bytes go to a temporary file beside the target, which is renamed over it only
// when every write succeeded. A target that is not a regular file is refused
// (checkReplaceTarget); one that is keeps its owner and mode where the process
// may set them (root may; a user may keep the group if a member of it).

#include "files/write_failure.h"

#include <QIODevice>
#include <QString>

#include <memory>
#include <optional>
#include <string>

class FileReplacement {
public:
    explicit FileReplacement(const QString& path);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Checks the target and creates the temporary file. False when either
    // fails; failure() then says why and nothing was touched.
    bool open();
    // Where the bytes go, once open() succeeded.
    QIODevice& device();
    // Puts the file in place. False when a write or the rename failed; the
    // target is then as it was and the temporary file gone.
    bool commit();
    const zepa::FileWriteFailure& failure() const { return failure_; }

    ~FileReplacement();

private:
    class File;
    void keepOwnerAndMode();
    bool fail(zepa::FileWriteError error);

    QString path_;
    std::unique_ptr<File> file_;
    zepa::FileWriteFailure failure_;
};

// Writes `bytes` in place of `path` through a FileReplacement; the failure, if any.
std::optional<zepa::FileWriteFailure> replaceFileContents(const QString& path, const std::string& bytes);
