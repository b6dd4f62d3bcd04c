#include "app/zepa_dlg.h"
#include "app/window_archive.h"
#include "ui/fitted_label.h"
#include "ui/screen_fit.h"

#include "app/about_dlg.h"
#include "app/command_keys.h"
#include "app/file_drop.h"
#include "app/main_window_layout.h"
#include "app/pending_files.h"
#include "archive/archive_upload.h"
#include "files/remembered_folder.h"
#include "res/icons.h"
#include "ui/dialog_units.h"
#include "ui/result_list_widget.h"
#include "ui/result_table_model.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>

namespace {

constexpr QSize kToolButtonSize(80, 40);
constexpr QSize kToolIconSize(32, 32);
constexpr int kToolBarMargin = 2;
constexpr int kToolButtonSpacing = 1;

QRect toQRect(const zepa::WidgetRect& r)
{
    return {r.x, r.y, r.width, r.height};
}

// A 1-pixel rule in the palette's mid tone, drawn by hand: a style sheet would
// cost start-up time and cut the widget off the window's font.
void drawRule(QWidget& widget, int y)
{
    QPainter painter(&widget);
    painter.setPen(widget.palette().color(QPalette::Mid));
    painter.drawLine(0, y, widget.width() - 1, y);
}

// The tool bar: no panel of the style's own, a rule along its bottom edge.
class RuledToolBar final : public QToolBar {
public:
    using QToolBar::QToolBar;

protected:
    void paintEvent(QPaintEvent*) override { drawRule(*this, height() - 1); }
};

// The status bar with a rule along its top edge, above its message.
class RuledStatusBar final : public QStatusBar {
public:
    explicit RuledStatusBar(QWidget* parent) : QStatusBar(parent) { setContentsMargins(0, 1, 0, 0); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QStatusBar::paintEvent(event);
        drawRule(*this, 0);
    }
};

}   // namespace

CZepaDlg::CZepaDlg(const std::optional<QString>& archive, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    // A main window of its own: taskbar entry, minimise and maximise boxes.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("ZEPA-k Series"));
    setWindowIcon(zepaIcon(ZepaIcon::Program));
    setFont(dialogFont());

    buildToolBar();
    buildPathRow();

    resultModel_ = new ResultTableModel(this);
    resultList_ = new ResultListWidget(*resultModel_, this);
    resultList_->setObjectName(QStringLiteral("resultList"));

    statusBar_ = new RuledStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("statusBar"));
    // Where the results came from, at the right: it stays in view beside a passing notice.
    resultsOrigin_ = new FittedLabel(statusBar_);
    resultsOrigin_->setObjectName(QStringLiteral("resultsOrigin"));
    statusBar_->addPermanentWidget(resultsOrigin_);
    connectReferenceCommands();
    // Uploads are archived as they arrive; an archived upload opens like a file.
    windowArchive_ = new WindowArchive(*this, *statusBar_, archive);
    connect(windowArchive_, &WindowArchive::openUpload, this,
            [this](const zepa::ResultSet& set, const QString& origin, const zepa::ArchivedReference& reference) {
                if (!mayDiscardShownResults())
                    return;
                // Its marks are those it was archived with; an upload archived without one keeps the window's.
                if (const std::optional<zepa::ReferenceChoice> choice = zepa::referenceChoiceOf(reference, set))
                    reference_ = *choice;
                unsaved_.markOpened(origin.toStdString());   // kept in the archive: nothing to lose
                showOrigin();
                showResults(set);
            });
    // An upload the archive has stored exists somewhere else now: no question before it goes.
    connect(windowArchive_, &WindowArchive::uploadKept, this, [this](const zepa::Sha256Digest& contentHash) {
        if (unsaved_.mustAskBeforeDiscarding() && zepa::contentHashOf(resultSet_) == contentHash)
            markShownResultsArchived();
    });
    // One that waits in the local queue is on the disk: the question says so.
    connect(windowArchive_, &WindowArchive::uploadQueued, this, [this](const zepa::Sha256Digest& contentHash) {
        if (unsaved_.mustAskBeforeDiscarding() && zepa::contentHashOf(resultSet_) == contentHash) {
            unsaved_.markQueued();
            showOrigin();
        }
    });

    // Files from outside: the path box must not take a dropped file as text.
    pendingFiles_ = new PendingFiles(*this, [this](const QString& path) { openResultFile(path); });
    new FileDropTarget(*this, [this](const QString& path) { openWhenFree(path); });
    pathEdit_->setAcceptDrops(false);

    // Tab walks the controls as they sit, left to right and down; Open has the focus.
    setTabOrder(pathEdit_, openButton_);
    setTabOrder(openButton_, resultList_);
    openButton_->setFocus();

    setMinimumSize(zepa::kMinimumClientWidth, zepa::kMinimumClientHeight);
    resizeWithinScreen(*this, DialogUnits(font()).size(480, 300).expandedTo(minimumSize()));
    layOut();
    refreshResultList();
}

CZepaDlg::~CZepaDlg() = default;

void CZepaDlg::buildToolBar()
{
    toolBar_ = new RuledToolBar(this);
    toolBar_->setObjectName(QStringLiteral("toolBar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(kToolIconSize);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Buttons 2 pixels in from the edges, 1 pixel apart.
    toolBar_->layout()->setContentsMargins(kToolBarMargin, kToolBarMargin, kToolBarMargin, kToolBarMargin);
    toolBar_->layout()->setSpacing(kToolButtonSpacing);

    addToolButton(ZepaIcon::Open, QStringLiteral("Open"), QStringLiteral("openAction"), &CZepaDlg::onOpen);
    addToolButton(ZepaIcon::Save, QStringLiteral("Save"), QStringLiteral("saveAction"), &CZepaDlg::onSave);
    addToolButton(ZepaIcon::Print, QStringLiteral("Print"), QStringLiteral("printAction"), &CZepaDlg::onPrint);
    auto* printAction = toolBar_->findChild<QAction*>(QStringLiteral("printAction"));
    setUpPrintPreview(*toolBar_->widgetForAction(printAction), *printAction);
    toolBar_->addSeparator();
    addToolButton(ZepaIcon::Upload, QStringLiteral("Upload"), QStringLiteral("uploadAction"), &CZepaDlg::onUpload);
    toolBar_->addSeparator();
    addToolButton(ZepaIcon::About, QStringLiteral("About"), QStringLiteral("aboutAction"), &CZepaDlg::onAbout);
    toolBar_->addSeparator();
    QAction* exitAction = toolBar_->addAction(zepaIcon(ZepaIcon::Exit), QStringLiteral("Exit"));
    exitAction->setObjectName(QStringLiteral("exitAction"));
    giveCommandKey(*exitAction);
    toolBar_->widgetForAction(exitAction)->setFixedSize(kToolButtonSize);
    connect(exitAction, &QAction::triggered, this, &QDialog::reject);
}

void CZepaDlg::addToolButton(ZepaIcon icon, const QString& text, const QString& name, void (CZepaDlg::*command)())
{
    QAction* action = toolBar_->addAction(zepaIcon(icon), text);
    action->setObjectName(name);
    giveCommandKey(*action);
    toolBar_->widgetForAction(action)->setFixedSize(kToolButtonSize);
    connect(action, &QAction::triggered, this, command);
}

void CZepaDlg::buildPathRow()
{
    pathEdit_ = new QLineEdit(this);
    pathEdit_->setObjectName(QStringLiteral("pathEdit"));

    openButton_ = new QPushButton(QStringLiteral("Open"), this);
    openButton_->setObjectName(QStringLiteral("openButton"));
    // Enter must do nothing, wherever the focus is.
    openButton_->setAutoDefault(false);
    openButton_->setDefault(false);
    connect(openButton_, &QPushButton::clicked, this, &CZepaDlg::onOpen);

    separatorStrip_ = new QFrame(this);
    separatorStrip_->setObjectName(QStringLiteral("separatorStrip"));
    separatorStrip_->setFrameShape(QFrame::HLine);
    separatorStrip_->setFrameShadow(QFrame::Sunken);
}

void CZepaDlg::showResults(const zepa::ResultSet& set)
{
    resultSet_ = set;
    refreshResultList();
    statusBar_->clearMessage();   // a warning about earlier results no longer holds
}

const zepa::ResultTable& CZepaDlg::resultTable() const
{
    return resultModel_->table();
}

void CZepaDlg::refreshResultList()
{
    resultModel_->showResults(resultSet_);
    // New results start at their first test and their first column: a list
    // left scrolled sideways would show the last one's wiring columns empty.
    resultList_->scrollToStart();
    reference_ = reference_.afterResultsReplaced(resultSet_);
    applyReference();
}

void CZepaDlg::setCurrentPath(const QString& path)
{
    currentPath_ = path;
    pathEdit_->setText(path);
    rememberFolderOf(path);
}

void CZepaDlg::openWhenFree(const QString& path)
{
    pendingFiles_->add(path);
}

void CZepaDlg::onAbout()
{
    CAboutDlg about(this);
    about.exec();
}

void CZepaDlg::accept() {}

void CZepaDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layOut();
}

void CZepaDlg::layOut()
{
    const zepa::MainWindowLayout layout = zepa::mainWindowLayout(width(), height());
    toolBar_->setGeometry(toQRect(layout.toolBar));
    pathEdit_->setGeometry(toQRect(layout.pathEdit));
    openButton_->setGeometry(toQRect(layout.openButton));
    separatorStrip_->setGeometry(toQRect(layout.separatorStrip));
    resultList_->setGeometry(toQRect(layout.resultList));
    statusBar_->setGeometry(toQRect(layout.statusBar));
}
