#include "archive/server_connection.h"

#include <QRegularExpression>

#include <libpq-fe.h>

#include <memory>

ServerConnection parseServerConnection(const QString& connection)
{
    ServerConnection parsed;
    char* message = nullptr;
    const QByteArray text = connection.toUtf8();
    std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(PQconninfoParse(text.constData(), &message),
                                                                         &PQconninfoFree);
    if (!options) {
        parsed.problem =
            message ? QString::fromUtf8(message).trimmed() : QStringLiteral("the connection cannot be read");
        PQfreemem(message);
        return parsed;
    }
    bool timeoutGiven = false;
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        if (!option->val)
            continue;
        const QString keyword = QString::fromUtf8(option->keyword);
        const QString value = QString::fromUtf8(option->val);
        if (keyword == QLatin1String("password")) {
            parsed.problem = QStringLiteral(
                "it holds a password; keep the password in ~/.pgpass, a service file or "
                "PGPASSFILE instead");
            return parsed;
        }
        // Qt's driver turns every ';' of its options into a blank, even inside a quoted value.
        if (value.contains(QLatin1Char(';'))) {
            parsed.problem = QStringLiteral("the value of %1 holds a ';', which cannot be passed on").arg(keyword);
            return parsed;
        }
        timeoutGiven = timeoutGiven || keyword == QLatin1String("connect_timeout");
        parsed.options.emplace_back(keyword, value);
    }
    if (!timeoutGiven)
        parsed.options.emplace_back(QStringLiteral("connect_timeout"), QString::number(kServerConnectTimeoutSeconds));
    return parsed;
}

QString maskedConnection(const QString& connection)
{
    QString masked = connection;
    // postgresql://user:secret@host
    static const QRegularExpression userInfo(QStringLiteral("^(postgres(?:ql)?://[^/?#@:]*:)[^/?#@]*@"));
    masked.replace(userInfo, QStringLiteral("\\1***@"));
    // password=secret as a query parameter, or password = 'se cret' among keywords
    static const QRegularExpression keyword(QStringLiteral("(password\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'?|[^\\s&#]*)"));
    masked.replace(keyword, QStringLiteral("\\1***"));
    return masked;
}

QString driverConnectOptions(const ServerConnection& connection)
{
    QStringList parts;
    for (const auto& [keyword, value] : connection.options) {
        QString quoted = value;
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        quoted.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        parts << keyword + QStringLiteral("='") + quoted + QLatin1Char('\'');
    }
    return parts.join(QLatin1Char(' '));
}
