/*
 * Builds the inspector window and fills it for one test at a time. The constructor creates the
 * widgets and connections once; after that showTest is the one way in for content: it stores the
 * test, has inspectTest work out what to show, and hands the results to the labels, the lists, the
 * picture and the reference chooser. Choosing a reference or stepping to another test only emits a
 * signal, and the window changes when showTest is next called. Saving and copying work from the
 * stored result, shown_.
 */
#include "inspect/wiring_inspector.h"
#include "ui/screen_fit.h"

#include "files/remembered_folder.h"
#include "inspect/wiring_diagram_view.h"
#include "inspect/wiring_picture.h"
#include "results/result_row.h"
#include "ui/dialog_units.h"
#include "ui/user_prompts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

const QString kListNote = QStringLiteral("The list's text for this test does not show every link; see Links");
const QString kPictureFilter = QStringLiteral("PNG picture (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)");

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

QLabel* headingLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// The lines picked in `list` as text, one a line, in the list's order whatever
// order they were picked in.
void copySelectedLines(const QListWidget& list)
{
    // Going through the rows, not the selection, is what keeps the list's order.
    QStringList lines;
    for (int row = 0; row < list.count(); ++row) {
        if (list.item(row)->isSelected())
            lines << list.item(row)->text();
    }
    // Every line, the last included, ends in a newline. With nothing selected the clipboard would
    // get a lone newline, so both callers check for a selection first.
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void fillList(QListWidget& list, const std::vector<std::string>& lines)
{
    list.clear();
    for (const std::string& line : lines)
        list.addItem(fromUtf8(line));
}

// A button with a shortcut of its own, named in its tool tip.
QPushButton* commandButton(const QString& text, const QKeySequence& keys, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    // The keys sit on an action of their own because a button has only one shortcut, and the & in
    // its text already uses that for Alt and a letter. The action belongs to the button but is
    // added to the parent, so it works across the window.
    auto* shortcut = new QAction(button);
    shortcut->setShortcut(keys);
    shortcut->setShortcutContext(Qt::WindowShortcut);
    // click() does nothing on a disabled button, so the keys follow the button's enabled state.
    QObject::connect(shortcut, &QAction::triggered, button, &QPushButton::click);
    parent->addAction(shortcut);
    // remove() changes the string in place, hence the copy. "&Save picture..." becomes "Save
    // picture", followed by the keys in brackets.
    QString plain = text;
    button->setToolTip(plain.remove(QLatin1Char('&')).remove(QStringLiteral("...")) + QStringLiteral(" (")
                       + keys.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    return button;
}

}   // namespace

WiringInspector::WiringInspector(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("wiringInspector"));
    setFont(dialogFont());

    heading_ = headingLabel(QString(), this);
    heading_->setObjectName(QStringLiteral("testHeading"));
    referenceChooser_ = new QComboBox(this);
    referenceChooser_->setObjectName(QStringLiteral("referenceChooser"));
    referenceChooser_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* chooserLabel = new QLabel(QStringLiteral("&Reference:"), this);
    chooserLabel->setBuddy(referenceChooser_);
    // activated comes only from the user's choice, not from setCurrentIndex, so filling the
    // chooser cannot ask for a new reference. The index is valid for options_ because
    // fillReferenceChooser keeps both in the same order.
    connect(referenceChooser_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(options_.size()))
            emit referenceChosen(options_[std::size_t(index)].choice);
    });

    verdict_ = headingLabel(QString(), this);
    verdict_->setObjectName(QStringLiteral("verdict"));
    verdict_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    listNote_ = new QLabel(kListNote, this);
    listNote_->setObjectName(QStringLiteral("listNote"));
    listNote_->setWordWrap(true);
    listNote_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    picture_ = new WiringDiagramView(this);
    picture_->setObjectName(QStringLiteral("wiringPicture"));
    // A tall picture keeps readable labels and scrolls; a roomy window grows it.
    pictureArea_ = new QScrollArea(this);
    auto* pictureArea = pictureArea_;
    pictureArea->setObjectName(QStringLiteral("wiringPictureArea"));
    pictureArea->setWidget(picture_);
    // The scroll area stretches the picture to its own size but not below the picture's
    // minimumSizeHint; past that point the scroll bars appear.
    pictureArea->setWidgetResizable(true);
    pictureArea->setFrameShape(QFrame::NoFrame);
    pictureArea->setFocusPolicy(Qt::NoFocus);

    differencesHeading_ = headingLabel(QStringLiteral("&Differences"), this);
    differences_ = new QListWidget(this);
    differences_->setObjectName(QStringLiteral("differencesList"));
    // A finding is a sentence: wrapped to the list's width rather than cut off.
    differences_->setWordWrap(true);
    differences_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lays the items out again on each resize, so the wrapping follows the list's width.
    differences_->setResizeMode(QListView::Adjust);
    // Makes the heading's Alt+D move the focus to the list.
    differencesHeading_->setBuddy(differences_);
    auto* linksHeading = headingLabel(QStringLiteral("&Links"), this);
    links_ = new QListWidget(this);
    links_->setObjectName(QStringLiteral("linksList"));
    // A junction's line names every member: wrapped like the differences.
    links_->setWordWrap(true);
    links_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    links_->setResizeMode(QListView::Adjust);
    linksHeading->setBuddy(links_);
    makeTextCopyable(*differences_);
    makeTextCopyable(*links_);

    previousButton_ =
        commandButton(QStringLiteral("&Previous test"), QKeySequence(Qt::ALT | Qt::Key_Up), "previousTestButton", this);
    nextButton_ =
        commandButton(QStringLiteral("&Next test"), QKeySequence(Qt::ALT | Qt::Key_Down), "nextTestButton", this);
    // The window does not know the other tests; it only reports the direction, -1 or +1, to
    // whoever is connected.
    connect(previousButton_, &QPushButton::clicked, this, [this] { emit stepRequested(-1); });
    connect(nextButton_, &QPushButton::clicked, this, [this] { emit stepRequested(+1); });
    saveButton_ = commandButton(QStringLiteral("&Save picture..."), QKeySequence::Save, "savePictureButton", this);
    copyButton_ = commandButton(QStringLiteral("&Copy picture"), QKeySequence::Copy, "copyPictureButton", this);
    // A plain QWidget window, unlike a QDialog, does not close on Escape by itself.
    closeButton_ = commandButton(QStringLiteral("Close"), QKeySequence(Qt::Key_Escape), "closeButton", this);
    connect(saveButton_, &QPushButton::clicked, this, &WiringInspector::savePicture);
    connect(copyButton_, &QPushButton::clicked, this, &WiringInspector::copy);
    // Replaces the tool tip from commandButton, because this button's keys do two things; copy
    // decides which.
    copyButton_->setToolTip(QStringLiteral("Copy picture (%1); with lines selected in a list, Ctrl+C copies those")
                                .arg(QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText)));
    // Alt+Down opens the focused Reference box rather than step.
    referenceChooser_->installEventFilter(this);
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    top->addWidget(heading_);
    top->addStretch(1);
    top->addWidget(chooserLabel);
    top->addWidget(referenceChooser_);

    auto* texts = new QWidget(this);
    auto* textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->addWidget(differencesHeading_);
    textColumn->addWidget(differences_, 1);
    textColumn->addWidget(linksHeading);
    // Links gets two parts of the spare height to one for Differences. When showTest hides
    // Differences, its space goes to Links as well.
    textColumn->addWidget(links_, 2);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(pictureArea);
    splitter->addWidget(texts);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previousButton_);
    buttons->addWidget(nextButton_);
    buttons->addSpacing(12);
    buttons->addWidget(saveButton_);
    buttons->addWidget(copyButton_);
    buttons->addStretch(1);
    buttons->addWidget(closeButton_);

    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(verdict_);
    column->addWidget(listNote_);
    column->addWidget(splitter, 1);
    column->addLayout(buttons);

    // Each call places its second widget right after its first, so the calls must run in the order
    // of the chain.
    setTabOrder(referenceChooser_, differences_);
    setTabOrder(differences_, links_);
    setTabOrder(links_, previousButton_);
    setTabOrder(previousButton_, nextButton_);
    setTabOrder(nextButton_, saveButton_);
    setTabOrder(saveButton_, copyButton_);
    setTabOrder(copyButton_, closeButton_);
    resizeWithinScreen(*this, QSize(900, 760));
    // The window opens with its words in focus, so Alt+Up and Alt+Down step at once;
    // on the Reference box, Alt+Down is the box's own.
    links_->setFocus();
}

void WiringInspector::showTest(int testNumber, const zepa::ResultRecord& record, const zepa::ReferenceChoice& choice)
{
    // These copies must be set before fillReferenceChooser runs, as it reads all three;
    // savePicture later takes the test number for its file name.
    testNumber_ = testNumber;
    record_ = record;
    choice_ = choice;
    shown_ = zepa::inspectTest(testNumber, record, choice);

    setWindowTitle(QStringLiteral("Wiring inspector - ") + fromUtf8(shown_.heading));
    heading_->setText(fromUtf8(shown_.heading));
    verdict_->setText(fromUtf8(shown_.verdictText));
    // The words say PASS or FAIL; the colour only repeats them.
    QPalette verdictColours = palette();
    // The colours start from the window's own palette on every call, so an unchecked test goes
    // back to the normal text colour after a green or red one.
    if (shown_.verdict != zepa::InspectionVerdict::NotChecked)
        verdictColours.setColor(QPalette::WindowText, shown_.verdict == zepa::InspectionVerdict::Pass
                                                          ? QColor(0x1e, 0x7b, 0x34)
                                                          : QColor(0xb3, 0x1d, 0x1d));
    verdict_->setPalette(verdictColours);

    picture_->showDiagram(shown_.diagram, fromUtf8(shown_.noWiringText));
    // Each test's picture opens at its top, A01 in view, however far the last was scrolled.
    pictureArea_->verticalScrollBar()->setValue(0);
    pictureArea_->horizontalScrollBar()->setValue(0);
    listNote_->setVisible(!zepa::rowTextShowsEveryLink(record));
    fillList(*differences_, shown_.findings);
    // Depends on whether there was something to compare, not on the number of findings: with a
    // reference and a drawn picture the list stays visible even when it is empty.
    const bool compared = !choice.isNone() && !shown_.diagram.terminals.empty();
    differencesHeading_->setVisible(compared);
    differences_->setVisible(compared);
    fillList(*links_, shown_.links);

    // No terminals means no picture, the same test that savePicture and copyPicture make for
    // themselves.
    const bool drawn = !shown_.diagram.terminals.empty();
    saveButton_->setEnabled(drawn);
    copyButton_->setEnabled(drawn);
    fillReferenceChooser();
}

// Rebuilds options_ and the combo box together, leaving out disabled options, so that row i of the
// box is always options_[i]. The two must not be changed separately.
void WiringInspector::fillReferenceChooser()
{
    options_.clear();
    for (zepa::ReferenceOption& option : zepa::referenceOptions(testNumber_, record_, choice_))
        if (option.enabled)
            options_.push_back(std::move(option));
    // Without a test reference of its own the chooser still names the one in force.
    QSignalBlocker quiet(referenceChooser_);
    referenceChooser_->clear();
    // Stays -1 when no enabled option equals the current choice; the box then shows no selection.
    int current = -1;
    for (std::size_t i = 0; i < options_.size(); ++i) {
        referenceChooser_->addItem(fromUtf8(options_[i].text));
        if (options_[i].choice == choice_)
            current = int(i);
    }
    referenceChooser_->setCurrentIndex(current);
}

void WiringInspector::savePicture()
{
    if (shown_.diagram.terminals.empty())
        return;
    UserPrompts& prompts = UserPrompts::current();
    const QString defaultName = QStringLiteral("test%1-wiring.png").arg(fromUtf8(zepa::testNumberText(testNumber_)));
    const QString path = prompts.saveFileName(this, defaultName, kPictureFilter, rememberedStartFolder());
    // An empty path means the user cancelled, which is not reported as an error.
    if (path.isEmpty())
        return;
    // Uses the diagram as laid out, not the widened one on screen, so the saved picture does not
    // depend on the window's size.
    const PictureOutcome outcome = saveWiringPicture(shown_.diagram, path, fromUtf8(shown_.pictureTitle));
    if (!outcome.saved)
        prompts.message(this, QStringLiteral("\n     ") + outcome.error + QStringLiteral("     \n"));
}

void WiringInspector::copyPicture()
{
    if (shown_.diagram.terminals.empty())
        return;
    // Rendered at this window's pixel ratio, and like the saved file from the unwidened diagram.
    QApplication::clipboard()->setImage(
        renderWiringImage(shown_.diagram, devicePixelRatioF(), fromUtf8(shown_.pictureTitle)));
}

// Serves both the button and the window-wide copy keys. Selected lines win if their list has the
// focus; in all other cases the picture is copied.
void WiringInspector::copy()
{
    for (QListWidget* list : {differences_, links_}) {
        // The keys reach this through click(), which does not move the focus, so a list the user
        // is working in is still found here.
        if (list->hasFocus() && !list->selectedItems().isEmpty()) {
            copySelectedLines(*list);
            return;
        }
    }
    copyPicture();
}

// Lines of words a user can pick (click, Shift, Ctrl+A) and copy (Ctrl+C, the context menu).
void WiringInspector::makeTextCopyable(QListWidget& list)
{
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.setContextMenuPolicy(Qt::CustomContextMenu);
    // The lambda holds the list by reference. Both lists are children of this window and live as
    // long as it does.
    connect(&list, &QWidget::customContextMenuRequested, this, [&list](const QPoint& at) {
        QMenu menu(&list);
        menu.setObjectName(QStringLiteral("textMenu"));
        QAction* copyText = menu.addAction(QStringLiteral("&Copy"));
        connect(copyText, &QAction::triggered, &list, [&list] { copySelectedLines(list); });
        copyText->setShortcut(QKeySequence::Copy);
        // Keeps copySelectedLines from running with nothing selected.
        copyText->setEnabled(!list.selectedItems().isEmpty());
        QAction* selectAll = menu.addAction(QStringLiteral("Select &all"));
        connect(selectAll, &QAction::triggered, &list, &QListWidget::selectAll);
        selectAll->setShortcut(QKeySequence::SelectAll);
        selectAll->setEnabled(list.count() > 0);
        // Preselects an entry that can be used, so Enter works at once: Copy with a selection,
        // otherwise Select all.
        menu.setActiveAction(copyText->isEnabled() ? copyText : selectAll);
        // The position comes in viewport coordinates, so the viewport maps it. exec waits until
        // the menu closes, which lets the menu be a local variable.
        menu.exec(list.viewport()->mapToGlobal(at));
    });
}

// Qt sends ShortcutOverride to the focused widget before it looks for a matching shortcut.
// Accepting it makes the key an ordinary key press for the box; otherwise the Next button's
// Alt+Down would take it.
bool WiringInspector::eventFilter(QObject* watched, QEvent* event)
{
    // The box's own Alt+Down (open its list) wins over the window's step to the next test.
    if (watched == referenceChooser_ && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The comparison is exact, so Alt together with another modifier is not claimed for the
        // box.
        if (key->modifiers() == Qt::AltModifier && key->key() == Qt::Key_Down) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
