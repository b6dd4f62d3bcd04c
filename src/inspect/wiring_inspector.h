#pragma once
// The wiring inspector: a window of its own beside the main window, showing one
// test at a time: its picture, its links in words, and against a chosen
// reference a PASS or FAIL with the differences in plain words. It keeps no
// results of its own and changes none: the window that owns them hands it the
// test to show and hears the reference the user picks here.

#include "inspect/reference_options.h"
#include "inspect/test_inspection.h"
#include "results/reference_choice.h"
#include "results/result_record.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class WiringDiagramView;

class WiringInspector final : public QWidget {
    Q_OBJECT
public:
    explicit WiringInspector(QWidget* parent = nullptr);

    // Shows test `testNumber` (1..100) holding `record`, checked against `choice`.
    void showTest(int testNumber, const zepa::ResultRecord& record, const zepa::ReferenceChoice& choice);

    int testNumber() const { return testNumber_; }
    const zepa::TestInspection& shown() const { return shown_; }

    // Asks for a file name and writes the picture there (.png, .svg or .pdf).
    void savePicture();
    // Puts the picture on the clipboard as an image, with its title line.
    void copyPicture();
    // Ctrl+C: the lines selected in the focused list of words as text; otherwise the picture.
    void copy();

signals:
    // The user picked a reference here; the owner of the results applies it.
    void referenceChosen(const zepa::ReferenceChoice& choice);
    // The user asked for the previous (-1) or next (+1) test of the list.
    void stepRequested(int step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillReferenceChooser();
    void makeTextCopyable(QListWidget& list);

    int testNumber_ = 0;
    zepa::ResultRecord record_{};
    zepa::ReferenceChoice choice_;
    zepa::TestInspection shown_;
    std::vector<zepa::ReferenceOption> options_;   // the chooser's entries, in order

    QLabel* heading_ = nullptr;
    QComboBox* referenceChooser_ = nullptr;
    QLabel* verdict_ = nullptr;
    QLabel* listNote_ = nullptr;
    WiringDiagramView* picture_ = nullptr;
    QScrollArea* pictureArea_ = nullptr;
    QLabel* differencesHeading_ = nullptr;
    QListWidget* differences_ = nullptr;
    QListWidget* links_ = nullptr;
    QPushButton* previousButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};
