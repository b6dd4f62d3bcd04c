// The real save dialog, driven from a timer as a user would: the name it offers,
// the extension the chosen filter adds, and the question before replacing a file.
// Every dialog is closed by the driver, and a watchdog closes anything left.

#include "files/file_filters.h"
#include "ui/user_prompts.h"

#include "temp_folder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace {

using zepa::test::writeBytes;

// Runs each step once the active modal window is of the step's kind.
class DialogDriver {
public:
    struct Step {
        const char* kind;   // "QFileDialog" or "QMessageBox"
        std::function<void(QWidget*)> act;
    };

    explicit DialogDriver(std::deque<Step> steps) : steps_(std::move(steps))
    {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(20);
    }

    bool finishedAllSteps() const { return steps_.empty() && !timedOut_; }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (clock_.elapsed() > 10000) {
            timedOut_ = true;
            if (modal)
                static_cast<QDialog*>(modal)->reject();
            return;
        }
        if (modal && !steps_.empty() && modal->inherits(steps_.front().kind)) {
            const Step step = steps_.front();
            steps_.pop_front();
            step.act(modal);
        }
    }

    std::deque<Step> steps_;
    QTimer timer_;
    QElapsedTimer clock_;
    bool timedOut_ = false;
};

const QString kSaveFilter = QString::fromStdString(zepa::toQtFilterString(zepa::kSaveFilterList));

// In the file dialog: go to `folder`, pick filter `filterIndex`, type `name`, press Save.
DialogDriver::Step typeName(const zepa::test::TempFolder& folder, int filterIndex, const QString& name,
                            QString* offeredName = nullptr)
{
    const QString path = QString::fromStdU16String(folder.path().u16string());
    return {"QFileDialog", [=](QWidget* widget) {
                auto* dialog = static_cast<QFileDialog*>(widget);
                auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                if (offeredName && nameEdit)
                    *offeredName = nameEdit->text();
                dialog->setDirectory(path);
                if (types) {
                    types->setCurrentIndex(filterIndex);
                    // The two signals a user's choice in the list sends.
                    emit types->activated(filterIndex);
                    emit types->textActivated(types->itemText(filterIndex));
                }
                if (nameEdit)
                    nameEdit->setText(name);
                // Queued, so that the question it may ask runs outside this timer call.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }};
}

DialogDriver::Step answerReplace(QMessageBox::StandardButton answer, QString* question)
{
    return {"QMessageBox", [=](QWidget* widget) {
                auto* box = static_cast<QMessageBox*>(widget);
                *question = box->text();
                box->button(answer)->click();
            }};
}

DialogDriver::Step cancelFileDialog()
{
    return {"QFileDialog", [](QWidget* widget) { static_cast<QDialog*>(widget)->reject(); }};
}

TEST(SaveDialog, OffersTheDefaultNameAndCompletesWithTheChosenFiltersExtension)
{
    zepa::test::TempFolder folder;
    QtUserPrompts prompts;
    struct Case {
        int filter;
        const char* typed;
        const char* returned;
    };
    for (const Case c :
         {Case{0, "cable7", "cable7.tsi"}, Case{1, "cable7", "cable7.csv"}, Case{2, "cable7", "cable7.txt"},
          Case{3, "cable7", "cable7.tsi"}, Case{2, "cable7.dat", "cable7.dat"}}) {
        QString offered;
        DialogDriver driver({typeName(folder, c.filter, QString::fromLatin1(c.typed), &offered)});
        const QString chosen = prompts.saveFileName(nullptr, QStringLiteral("ZEPA-k_20261214_100942"), kSaveFilter, {});
        ASSERT_TRUE(driver.finishedAllSteps());
        EXPECT_EQ(offered, QStringLiteral("ZEPA-k_20261214_100942"));
        EXPECT_EQ(chosen, QString::fromStdU16String((folder / c.returned).u16string())) << c.typed;
    }
}

TEST(SaveDialog, AsksBeforeReplacingAFile)
{
    zepa::test::TempFolder folder;
    writeBytes(folder / "cable7.csv", "old");
    QtUserPrompts prompts;
    QString question;

    // "No" keeps the dialog open; the user then cancels.
    DialogDriver refused(
        {typeName(folder, 1, QStringLiteral("cable7")), answerReplace(QMessageBox::No, &question), cancelFileDialog()});
    EXPECT_EQ(prompts.saveFileName(nullptr, QStringLiteral("x"), kSaveFilter, {}), QString());
    ASSERT_TRUE(refused.finishedAllSteps());
    EXPECT_TRUE(question.contains(QStringLiteral("cable7.csv"))) << question.toStdString();

    DialogDriver accepted({typeName(folder, 1, QStringLiteral("cable7")), answerReplace(QMessageBox::Yes, &question)});
    EXPECT_EQ(prompts.saveFileName(nullptr, QStringLiteral("x"), kSaveFilter, {}),
              QString::fromStdU16String((folder / "cable7.csv").u16string()));
    ASSERT_TRUE(accepted.finishedAllSteps());
}

}   // namespace
