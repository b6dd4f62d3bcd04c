// The main window's Open and Save commands.

#include "app/zepa_dlg.h"
#include "files/file_filters.h"
#include "files/file_messages.h"
#include "files/file_system_path.h"
#include "files/remembered_folder.h"
#include "files/result_file.h"
#include "files/result_saving.h"
#include "files/save_target.h"
#include "results/clock.h"
#include "results/local_time.h"
#include "ui/user_prompts.h"

void CZepaDlg::onOpen()
{
    const QString path = UserPrompts::current().openFileName(
        this, QString::fromStdString(zepa::toQtFilterString(zepa::kOpenFilterList)), rememberedStartFolder());
    if (path.isEmpty())
        return;
    openResultFile(path);
}

void CZepaDlg::openResultFile(const QString& path)
{
    UserPrompts& prompts = UserPrompts::current();
    // A failed Open changes nothing; a good file replaces the shown results
    // only once they may go. The reader writes the count and the slots it
    // reads; the slots beyond keep what they held, as Save writes them.
    // It never waits on the file (a FIFO, a device): a regular file or a message.
    zepa::ResultSet read = resultSet_;
    zepa::FileReadFailure failure = zepa::FileReadFailure::None;
    switch (zepa::readResultFile(toFileSystemPath(path), read, &failure)) {
    case zepa::ReadOutcome::Opened:
        if (!mayDiscardShownResults())
            return;
        resultSet_ = read;
        setCurrentPath(path);
        unsaved_.markOpened();
        showOrigin();
        refreshResultList();
        emit fileOpened(path);
        return;
    case zepa::ReadOutcome::OpenFailed:
        prompts.message(this,
                        QString::fromStdString(zepa::messageWithReason(
                            zepa::kOpenFileFailedMessage, zepa::fileReadFailureReason(failure, path.toStdString()))));
        return;
    case zepa::ReadOutcome::FormatError:
        prompts.message(this, QString::fromLatin1(zepa::kFileFormatErrorMessage));
        return;
    }
}

void CZepaDlg::onSave()
{
    saveShownResults();
}

bool CZepaDlg::saveShownResults()
{
    // One clock reading for the default name and the reports' time line,
    // however long the dialog stays open.
    const std::int64_t saveTime = zepa::nowSeconds();
    const QString defaultName = QString::fromStdString(zepa::formatLocalTime(saveTime, zepa::kDefaultFileNamePattern));

    UserPrompts& prompts = UserPrompts::current();
    const QString chosen =
        prompts.saveFileName(this, defaultName, QString::fromStdString(zepa::toQtFilterString(zepa::kSaveFilterList)),
                             rememberedStartFolder());
    if (chosen.isEmpty())
        return false;

    const zepa::SaveTarget target = zepa::chooseSaveTarget(toFileSystemPath(chosen));
    if (const SaveOutcome saved = saveResults(target, resultSet_, resultTable(), saveTime); !saved) {
        // Nothing changed: the path row still shows the last good file.
        prompts.message(this, QString::fromStdString(saveFailedMessage(target, *saved.failure)));
        return false;
    }
    const QString written = fromFileSystemPath(target.path);
    setCurrentPath(written);
    unsaved_.markSaved();
    showOrigin();
    return true;
}
