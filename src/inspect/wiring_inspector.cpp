#include "inspect/wiring_inspector.h"

#include "inspect/wiring_diagram_view.h"
#include "inspect/wiring_picture.h"
#include "ui/dialog_units.h"
#include "ui/user_prompts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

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
    auto* shortcut = new QAction(button);
    shortcut->setShortcut(keys);
    shortcut->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QAction::triggered, button, &QPushButton::click);
    parent->addAction(shortcut);
    QString plain = text;
    button->setToolTip(plain.remove(QLatin1Char('&')).remove(QStringLiteral("...")) + QStringLiteral(" (")
                       + keys.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    return button;
}

}  // namespace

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
    connect(referenceChooser_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(options_.size()))
            emit referenceChosen(options_[std::size_t(index)].choice);
    });

    verdict_ = headingLabel(QString(), this);
    verdict_->setObjectName(QStringLiteral("verdict"));
    verdict_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    picture_ = new WiringDiagramView(this);
    picture_->setObjectName(QStringLiteral("wiringPicture"));

    differencesHeading_ = headingLabel(QStringLiteral("&Differences"), this);
    differences_ = new QListWidget(this);
    differences_->setObjectName(QStringLiteral("differencesList"));
    // A finding is a sentence: wrapped to the list's width rather than cut off.
    differences_->setWordWrap(true);
    differences_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    differences_->setResizeMode(QListView::Adjust);
    differencesHeading_->setBuddy(differences_);
    auto* linksHeading = headingLabel(QStringLiteral("&Links"), this);
    links_ = new QListWidget(this);
    links_->setObjectName(QStringLiteral("linksList"));
    linksHeading->setBuddy(links_);

    previousButton_ = commandButton(QStringLiteral("&Previous test"), QKeySequence(Qt::ALT | Qt::Key_Up),
                                    "previousTestButton", this);
    nextButton_ = commandButton(QStringLiteral("&Next test"), QKeySequence(Qt::ALT | Qt::Key_Down), "nextTestButton", this);
    connect(previousButton_, &QPushButton::clicked, this, [this] { emit stepRequested(-1); });
    connect(nextButton_, &QPushButton::clicked, this, [this] { emit stepRequested(+1); });
    saveButton_ = commandButton(QStringLiteral("&Save picture..."), QKeySequence::Save, "savePictureButton", this);
    copyButton_ = commandButton(QStringLiteral("&Copy picture"), QKeySequence::Copy, "copyPictureButton", this);
    closeButton_ = commandButton(QStringLiteral("Close"), QKeySequence(Qt::Key_Escape), "closeButton", this);
    connect(saveButton_, &QPushButton::clicked, this, &WiringInspector::savePicture);
    connect(copyButton_, &QPushButton::clicked, this, &WiringInspector::copyPicture);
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
    textColumn->addWidget(links_, 2);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(picture_);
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
    column->addWidget(splitter, 1);
    column->addLayout(buttons);

    setTabOrder(referenceChooser_, differences_);
    setTabOrder(differences_, links_);
    setTabOrder(links_, previousButton_);
    setTabOrder(previousButton_, nextButton_);
    setTabOrder(nextButton_, saveButton_);
    setTabOrder(saveButton_, copyButton_);
    setTabOrder(copyButton_, closeButton_);
    resize(760, 560);
}

void WiringInspector::showTest(int testNumber, const zepa::ResultRecord& record, const zepa::ReferenceChoice& choice)
{
    testNumber_ = testNumber;
    record_ = record;
    choice_ = choice;
    shown_ = zepa::inspectTest(testNumber, record, choice);

    setWindowTitle(QStringLiteral("Wiring inspector - ") + fromUtf8(shown_.heading));
    heading_->setText(fromUtf8(shown_.heading));
    verdict_->setText(fromUtf8(shown_.verdictText));
    // The words say PASS or FAIL; the colour only repeats them.
    QPalette verdictColours = palette();
    if (shown_.verdict != zepa::InspectionVerdict::NotChecked)
        verdictColours.setColor(QPalette::WindowText, shown_.verdict == zepa::InspectionVerdict::Pass
                                                          ? QColor(0x1e, 0x7b, 0x34) : QColor(0xb3, 0x1d, 0x1d));
    verdict_->setPalette(verdictColours);

    picture_->showDiagram(shown_.diagram, fromUtf8(shown_.noWiringText));
    fillList(*differences_, shown_.findings);
    const bool compared = !choice.isNone() && !shown_.diagram.terminals.empty();
    differencesHeading_->setVisible(compared);
    differences_->setVisible(compared);
    fillList(*links_, shown_.links);

    const bool drawn = !shown_.diagram.terminals.empty();
    saveButton_->setEnabled(drawn);
    copyButton_->setEnabled(drawn);
    fillReferenceChooser();
}

void WiringInspector::fillReferenceChooser()
{
    options_.clear();
    for (zepa::ReferenceOption& option : zepa::referenceOptions(testNumber_, record_, choice_))
        if (option.enabled)
            options_.push_back(std::move(option));
    // Without a test reference of its own the chooser still names the one in force.
    QSignalBlocker quiet(referenceChooser_);
    referenceChooser_->clear();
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
    const QString defaultName = QStringLiteral("test%1-wiring.png").arg(testNumber_, 3, 10, QLatin1Char('0'));
    const QString path = prompts.saveFileName(this, defaultName, kPictureFilter);
    if (path.isEmpty())
        return;
    const PictureOutcome outcome = saveWiringPicture(shown_.diagram, path);
    if (!outcome.saved)
        prompts.message(this, QStringLiteral("\n     ") + outcome.error + QStringLiteral("     \n"));
}

void WiringInspector::copyPicture()
{
    if (shown_.diagram.terminals.empty())
        return;
    QApplication::clipboard()->setImage(renderWiringImage(shown_.diagram, devicePixelRatioF()));
}
