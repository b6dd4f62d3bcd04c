// The yardstick for the program's start-up: a bare Qt Widgets window of the
// main window's size (WIDTH HEIGHT, default 720 x 450) that quits as soon as it
// is first painted.

#include <QApplication>
#include <QWidget>

namespace {

class BareWindow final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        if (painted_)
            return;
        painted_ = true;
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }

private:
    bool painted_ = false;
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const int width = args.size() > 2 ? args[1].toInt() : 720;
    const int height = args.size() > 2 ? args[2].toInt() : 450;
    BareWindow window;
    window.resize(width, height);
    window.show();
    return QApplication::exec();
}
