// What the real program loads on its way to the first paint of its main window
// (offscreen, closed at once by ZEPA_EXIT_WHEN_SHOWN), as Qt's plugin log tells
// it: its pictures are ready PNG files read as PNG, so no SVG icon engine and
// no image-format plugin is ever loaded.

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kProgram = QStringLiteral(ZEPA_BUILD_DIR "/src/app/zepa");
constexpr int kWaitMs = 30000;

// The plugin libraries Qt reports as loaded, one path per entry.
QStringList loadedLibraries(const QString& pluginLog)
{
    QStringList loaded;
    for (const QString& line : pluginLog.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1String("\" loaded library")))
            loaded << line;
    }
    return loaded;
}

TEST(StartUpLoad, NoIconEngineOrImagePluginOnTheWayToTheWindow)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess zepa;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
    env.insert(QStringLiteral("ZEPA_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    env.remove(QStringLiteral("ZEPA_TEST_LOG"));
    zepa.setProcessEnvironment(env);
    zepa.start(kProgram, {});
    ASSERT_TRUE(zepa.waitForFinished(kWaitMs));
    ASSERT_EQ(zepa.exitStatus(), QProcess::NormalExit);

    const QStringList loaded = loadedLibraries(QString::fromLocal8Bit(zepa.readAllStandardError()));
    ASSERT_FALSE(loaded.filter(QStringLiteral("/platforms/")).isEmpty()) << "Qt's plugin log was not read";
    for (const char* folder : {"/iconengines/", "/imageformats/"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(loaded.filter(QLatin1String(folder)).join(QLatin1Char('\n')).toStdString(), "");
    }
}

}   // namespace
