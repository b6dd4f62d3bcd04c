// A main window with a small production lot checked against its first test and
// the inspector open on a failing cable: what scripts/inspector-screenshot
// photographs for the README. Ends by itself after ZEPA_DEMO_SECONDS (default 30).

#include "app/zepa_dlg.h"
#include "inspect/wiring_inspector.h"
#include "record_builder.h"
#include "results/reference_choice.h"
#include "ui/dialog_units.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setFont(dialogFont());
    using zepa::test::RecordBuilder;

    zepa::ResultSet lot{};
    lot.count = 8;
    const zepa::ResultRecord good = RecordBuilder().pins(12).straight().groundsJoined().sealed();
    for (int slot = 0; slot < lot.count; ++slot)
        lot.records[slot] = good;
    // Test 004: pins 3 and 4 crossed, pin 9 open, pin 11 also reaching pin 12's end.
    RecordBuilder faulty = RecordBuilder().pins(12).groundsJoined();
    for (int pin = 1; pin <= 12; ++pin) {
        if (pin != 3 && pin != 4 && pin != 9)
            faulty.link(pin, pin);
    }
    lot.records[3] = faulty.link(3, 4).link(4, 3).link(11, 12).sealed();
    lot.records[5] = RecordBuilder().pins(12).straight().sealed();   // ground lines not joined
    lot.records[6] = RecordBuilder().pins(0);

    CZepaDlg window;
    window.move(0, 0);
    window.resize(560, 600);
    window.show();
    window.showResults(lot);
    window.chooseReference(*zepa::ReferenceChoice::ofTest(1, lot.records[0]));
    window.openInspector(3);
    // Beside the main window, so one picture shows the list's marks and the inspector.
    if (auto* inspector = window.findChild<WiringInspector*>()) {
        inspector->move(570, 0);
        inspector->resize(700, 600);
    }

    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("ZEPA_DEMO_SECONDS", &ok);
    QTimer::singleShot((ok ? seconds : 30) * 1000, &app, &QApplication::quit);
    return app.exec();
}
