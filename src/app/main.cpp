#include "app/zepa_dlg.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    CZepaDlg window;
    window.exec();
    return 0;
}
