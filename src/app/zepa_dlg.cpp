#include "app/zepa_dlg.h"

#include "app/result_list_widget.h"

#include <QLineEdit>
#include <QVBoxLayout>

CZepaDlg::CZepaDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ZEPA-k Series"));
    pathEdit_ = new QLineEdit(this);
    resultList_ = new ResultListWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pathEdit_);
    layout->addWidget(resultList_);
    resize(960, 600);
    refreshResultList();
}

CZepaDlg::~CZepaDlg() = default;

void CZepaDlg::refreshResultList()
{
    zepa::fillResultList(*resultList_, resultSet_);
}

void CZepaDlg::onAbout() {}

void CZepaDlg::accept() {}
