#pragma once
// Qt's model tester riding along with a window test: every table model of the
// given types under `root` is checked against the rules Qt's views rely on, at
// once and then at each change the test drives (rows in and out, resets,
// changed cells, fetching more). A broken rule ends the test program at once
// (qFatal), with the rule in its message. Calling it again for the same root
// (say, once a window made later is open) adds testers only to new models.

#include <QAbstractItemModelTester>
#include <QObject>

namespace zepa::test {

template <typename... Models>
void testTableModels(QObject& root)
{
    const auto watch = [](QAbstractItemModel* model) {
        if (model->findChild<QAbstractItemModelTester*>(QString(), Qt::FindDirectChildrenOnly))
            return;
        new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal, model);
    };
    (
        [&] {
            for (Models* model : root.findChildren<Models*>())
                watch(model);
        }(),
        ...);
}

}   // namespace zepa::test
