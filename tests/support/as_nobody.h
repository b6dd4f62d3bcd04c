#pragma once
// Runs a program as the unprivileged user "nobody" from a test run as root.
// The checkout may sit in a folder only root can enter (/root, a fresh
// temporary folder), and Qt warns on stderr when it cannot make its runtime
// folder: the program runs as a copy in a scratch folder nobody can reach,
// with a runtime folder of nobody's own.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

class AsNobody {
public:
    AsNobody() : scratch_(QDir::tempPath() + QStringLiteral("/zepa-nobody-XXXXXX"))
    {
        const passwd* nobody = ::getpwnam("nobody");
        if (::geteuid() != 0 || nobody == nullptr) {
            why_ = QStringLiteral("needs root and a user nobody");
            return;
        }
        QProcess probe;
        probe.start(QStringLiteral("setpriv"), setpriv() + QStringList{QStringLiteral("true")});
        if (!probe.waitForFinished(5000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
            why_ = QStringLiteral("cannot drop privileges with setpriv");
            return;
        }
        const QString runtime = scratch_.filePath(QStringLiteral("runtime"));
        if (!scratch_.isValid() || ::chmod(QFile::encodeName(scratch_.path()).constData(), 0755) != 0
            || !QDir().mkdir(runtime)
            || ::chown(QFile::encodeName(runtime).constData(), nobody->pw_uid, nobody->pw_gid) != 0
            || ::chmod(QFile::encodeName(runtime).constData(), 0700) != 0) {
            why_ = QStringLiteral("cannot make a scratch folder for nobody");
            return;
        }
        prefix_ = QStringList{QStringLiteral("setpriv")} + setpriv()
                  + QStringList{QStringLiteral("env"), QStringLiteral("XDG_RUNTIME_DIR=") + runtime}
                  + reachableSanitizerOptions();
    }

    // Empty when the test cannot run as nobody here; why() says why.
    bool usable() const { return !prefix_.isEmpty(); }
    const QString& why() const { return why_; }
    // The command line that starts a program as nobody.
    const QStringList& prefix() const { return prefix_; }
    // A copy of `program` that nobody may run; empty when it cannot be made.
    QString copyOf(const QString& program) const
    {
        const QString copy = scratch_.filePath(QFileInfo(program).fileName());
        return QFile::exists(copy) || QFile::copy(program, copy) ? copy : QString();
    }
    // A path in a folder nobody may enter (but not write).
    QString reachablePath(const QString& name) const { return scratch_.filePath(name); }

private:
    // A sanitizer's suppressions file in the checkout is out of that user's
    // reach too (and the thread sanitizer refuses to start without it): the
    // options name a copy.
    QStringList reachableSanitizerOptions() const
    {
        QStringList settings;
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"}) {
            QString options = qEnvironmentVariable(name);
            const qsizetype at = options.indexOf(QStringLiteral("suppressions="));
            if (at < 0)
                continue;
            const qsizetype start = at + qsizetype(sizeof("suppressions=") - 1);
            const qsizetype end = options.indexOf(QLatin1Char(':'), start);
            const QString file = options.mid(start, end < 0 ? -1 : end - start);
            const QString copy = scratch_.filePath(QString::fromLatin1(name) + QStringLiteral(".supp"));
            QFile::copy(file, copy);
            options.replace(start, file.size(), copy);
            settings << QString::fromLatin1(name) + QLatin1Char('=') + options;
        }
        return settings;
    }

    static QStringList setpriv()
    {
        return {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"),
                QStringLiteral("--")};
    }

    QTemporaryDir scratch_;
    QStringList prefix_;
    QString why_;
};
