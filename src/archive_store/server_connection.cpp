#include "archive_store/server_connection.h"
#include "archive_store/libpq_library.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

namespace {

using LibpqOptions = std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)>;

// libpq's reading of `text`; null with its words in `message` when it cannot read it.
LibpqOptions libpqOptions(const QString& text, QString& message)
{
    const LibpqFunctions* pq = libpq(&message);
    if (!pq)
        return {nullptr, [](PQconninfoOption*) {}};
    char* words = nullptr;
    const QByteArray utf8 = text.toUtf8();
    LibpqOptions options(pq->conninfoParse(utf8.constData(), &words), pq->conninfoFree);
    if (!options)
        message = words ? QString::fromUtf8(words).trimmed() : QStringLiteral("the connection cannot be read");
    pq->freemem(words);
    return options;
}

// A URI's scheme, in any case (as URIs have it).
const QRegularExpression& uriScheme()
{
    static const QRegularExpression scheme(QStringLiteral("postgres(?:ql)?://"),
                                           QRegularExpression::CaseInsensitiveOption);
    return scheme;
}

QRegularExpressionMatch leadingScheme(const QString& connection)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*(postgres(?:ql)?://)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return leading.match(connection);
}

// The connection as libpq must be given it: libpq knows its URI scheme only in
// lower case, and only at the very start.
QString libpqForm(const QString& connection)
{
    const QRegularExpressionMatch scheme = leadingScheme(connection);
    return scheme.hasMatch() ? scheme.captured(1).toLower() + connection.mid(scheme.capturedEnd(1)) : connection;
}

// Where a password stands in a text, as someone may have written it, rightly or not.
struct Span {
    qsizetype from = 0;
    qsizetype to = 0;
};

// user:password@ from `start` to the '@' at `at`: the password follows the
// first ':', if that comes before the first '@'.
void addUserInfo(const QString& text, qsizetype start, qsizetype at, std::vector<Span>& spans)
{
    const qsizetype firstAt = text.indexOf(QLatin1Char('@'), start);
    const qsizetype colon = text.indexOf(QLatin1Char(':'), start);
    if (at < 0 || firstAt < 0 || colon < 0 || colon >= firstAt || colon + 1 >= at)
        return;
    spans.push_back({colon + 1, at});
}

void addUriPasswords(const QString& text, std::vector<Span>& spans)
{
    QRegularExpressionMatchIterator uris = uriScheme().globalMatch(text);
    while (uris.hasNext()) {
        const QRegularExpressionMatch uri = uris.next();
        const qsizetype start = uri.capturedEnd();
        // Quoted in a message, the URI ends with the quote.
        qsizetype end = text.size();
        if (uri.capturedStart() > 0 && text[uri.capturedStart() - 1] == QLatin1Char('"')) {
            const qsizetype quote = text.indexOf(QLatin1Char('"'), start);
            end = quote < 0 ? end : quote;
        }
        // libpq's reading: user:password@ ends at the first '@' before any '/'.
        qsizetype at = start;
        while (at < end && text[at] != QLatin1Char('@') && text[at] != QLatin1Char('/'))
            ++at;
        if (at < end && text[at] == QLatin1Char('@'))
            addUserInfo(text, start, at, spans);
        // A password with an '@' or a '/' not percent-encoded runs to the last '@' before the query.
        qsizetype query = text.indexOf(QLatin1Char('?'), start);
        query = query < 0 || query > end ? end : query;
        const qsizetype lastAt = query > start ? text.lastIndexOf(QLatin1Char('@'), query - 1) : -1;
        if (lastAt >= start)
            addUserInfo(text, start, lastAt, spans);
    }
}

// At `at`, the next keyword of keyword=value pairs (blanks, a name, blanks,
// '='), or a URI's next parameter ('&', a name, '=').
bool nextKeywordAt(const QString& text, qsizetype at)
{
    static const QRegularExpression keyword(QStringLiteral("\\G(\\s+[A-Za-z_][A-Za-z0-9_]*\\s*=|&[A-Za-z0-9_%]+=)"));
    return keyword.match(text, at).hasMatch();
}

// password=value as a URI's parameter or among keywords, in any case, with
// the value quoted, unterminated or bare (running on to the next keyword or
// parameter: a blank or an '&' the user meant as part of it counts).
// "password" with any of its letters in either case or percent-encoded (libpq
// decodes a URI's parameter names).
QString passwordKeywordPattern()
{
    QString pattern;
    for (const char letter : std::string_view("password"))
        pattern += QStringLiteral("(?:%1|%%2|%%3)")
                       .arg(QLatin1Char(letter))
                       .arg(int(letter), 2, 16)
                       .arg(int(letter - 'a' + 'A'), 2, 16);
    return QStringLiteral("(?<![A-Za-z0-9_%])") + pattern + QStringLiteral("\\s*=[ \\t\\r\\n]*");
}

// Where a quoted value that starts at `from` ends: at the first quote after which
// the pairs go on (or the text ends), so that a quote the user meant as part of
// the password, not escaped, stays in it; at the end when none does.
qsizetype quotedValueEnd(const QString& text, qsizetype from)
{
    const QChar quote = text[from];
    for (qsizetype at = from + 1; at < text.size(); ++at) {
        if (text[at] == QLatin1Char('\\')) {
            ++at;
            continue;
        }
        if (text[at] == quote
            && (at + 1 == text.size() || nextKeywordAt(text, at + 1)
                || QStringView(text).mid(at + 1).trimmed().isEmpty()))
            return at;
    }
    return text.size();
}

void addKeywordPasswords(const QString& text, std::vector<Span>& spans)
{
    static const QRegularExpression keyword(passwordKeywordPattern(), QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatchIterator matches = keyword.globalMatch(text);
    while (matches.hasNext()) {
        const qsizetype from = matches.next().capturedEnd();
        qsizetype to = from;
        if (from < text.size() && (text[from] == QLatin1Char('\'') || text[from] == QLatin1Char('"'))) {
            spans.push_back({from + 1, quotedValueEnd(text, from)});
            continue;
        }
        // A value masked before is left as it is, with what follows it.
        if (QStringView(text).mid(from).startsWith(QLatin1String("***"))) {
            spans.push_back({from, from + 3});
            continue;
        }
        while (to < text.size() && !nextKeywordAt(text, to))
            ++to;
        while (to > from && text[to - 1].isSpace())
            --to;
        if (to > from)
            spans.push_back({from, to});
    }
}

std::vector<Span> passwordSpans(const QString& text)
{
    std::vector<Span> spans;
    addUriPasswords(text, spans);
    addKeywordPasswords(text, spans);
    return spans;
}

// `text` with every span shown as "***" (overlapping spans as one).
QString withSpansMasked(const QString& text)
{
    std::vector<Span> spans = passwordSpans(text);
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
    QString masked;
    qsizetype at = 0;
    for (const Span& span : spans) {
        if (span.to <= at)
            continue;
        masked += text.mid(at, std::max<qsizetype>(span.from - at, 0)) + QStringLiteral("***");
        at = span.to;
    }
    return masked + text.mid(at);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// %XX sequences decoded where they are valid, the rest left as it is.
QString percentDecoded(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray decoded;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const int high = utf8[i] == '%' && i + 2 < utf8.size() ? hexValue(utf8[i + 1]) : -1;
        const int low = high < 0 ? -1 : hexValue(utf8[i + 2]);
        if (low < 0) {
            decoded += utf8[i];
            continue;
        }
        decoded += char(high * 16 + low);
        i += 2;
    }
    return QString::fromUtf8(decoded);
}

// A quoted value's backslashes taken away, as libpq reads it.
QString unescaped(const QString& text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

// Every form in which the passwords of `connection` may show in a message, longest first.
QStringList secretsOf(const QString& connection)
{
    QStringList secrets;
    for (const QString& form : {connection, percentDecoded(connection)}) {
        for (const Span& span : passwordSpans(form)) {
            const QString secret = form.mid(span.from, span.to - span.from);
            secrets << secret << percentDecoded(secret) << unescaped(secret) << unescaped(percentDecoded(secret));
        }
    }
    QString ignored;
    if (const LibpqOptions options = libpqOptions(libpqForm(connection), ignored))
        for (const PQconninfoOption* option = options.get(); option->keyword; ++option)
            if (option->val && qstrcmp(option->keyword, "password") == 0)
                secrets << QString::fromUtf8(option->val);
    secrets.removeAll(QString());
    secrets.removeDuplicates();
    std::sort(secrets.begin(), secrets.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return secrets;
}

// Whether a piece of a message holds part of a secret: the piece is in it, or
// they share three characters in a row (libpq's piece may run on past the
// password, when it read a part of the password as something else).
bool overlaps(const QString& piece, const QString& secret)
{
    if (secret.contains(piece))
        return true;
    for (qsizetype at = 0; at + 3 <= secret.size(); ++at)
        if (piece.contains(QStringView(secret).mid(at, 3)))
            return true;
    return false;
}

QString masked(const QString& text, const QStringList& secrets)
{
    QString result = text;
    // A password of a single character would hide every such character; it is
    // masked where it stands as a password, and where a message quotes it.
    for (const QString& secret : secrets)
        if (secret.size() > 1)
            result.replace(secret, QStringLiteral("***"));
    result = withSpansMasked(result);
    // libpq quotes the piece it stopped at, which may be part of a password.
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    QRegularExpressionMatchIterator pieces = quoted.globalMatch(result);
    QString shown;
    qsizetype at = 0;
    while (pieces.hasNext()) {
        const QRegularExpressionMatch piece = pieces.next();
        const bool secret = std::any_of(secrets.begin(), secrets.end(),
                                        [&](const QString& s) { return overlaps(piece.captured(1), s); });
        if (!secret)
            continue;
        shown += result.mid(at, piece.capturedStart(1) - at) + QStringLiteral("***");
        at = piece.capturedEnd(1);
    }
    return shown + result.mid(at);
}

// Why keyword=value pairs libpq cannot read were still taken for a connection.
QString keywordFormHint(const QString& connection)
{
    static const QRegularExpression firstKeyword(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*="));
    const QString keyword = firstKeyword.match(connection).captured(1);
    QString hint = QStringLiteral("it was read as a server connection");
    QString ignored;
    if (keyword != keyword.toLower() && libpqOptions(keyword.toLower() + QStringLiteral("=''"), ignored))
        hint += QStringLiteral(", whose keywords are lower case (%1, not %2)").arg(keyword.toLower(), keyword);
    return hint + QStringLiteral("; a file of such a name is named with its folder (./%1)").arg(connection.trimmed());
}

// A number of seconds as libpq reads one (blanks around it allowed).
std::optional<int> secondsOf(const QString& value)
{
    bool ok = false;
    const int seconds = value.trimmed().toInt(&ok);
    return ok ? std::optional<int>(seconds) : std::nullopt;
}

}   // namespace

ServerConnection parseServerConnection(const QString& connection)
{
    ServerConnection parsed;
    const auto refuse = [&](const QString& why) {
        parsed.problem = withoutPasswords(why, connection);
        parsed.options.clear();
        return parsed;
    };
    QString message;
    const QString given = libpqForm(connection);
    const LibpqOptions options = libpqOptions(given, message);
    if (!options)
        return refuse(leadingScheme(connection).hasMatch()
                          ? message
                          : message + QStringLiteral("; ") + keywordFormHint(connection));
    // Also a password libpq would read as something else: it is a password all the same.
    const QString holdsPassword =
        QStringLiteral("it holds a password; keep the password in ~/.pgpass, a service file or PGPASSFILE instead");
    if (!passwordSpans(given).empty() || !passwordSpans(percentDecoded(given)).empty())
        return refuse(holdsPassword);
    std::vector<QString> givenKeywords;
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        if (!option->val)
            continue;
        const QString keyword = QString::fromUtf8(option->keyword);
        QString value = QString::fromUtf8(option->val);
        if (keyword == QLatin1String("password"))
            return refuse(holdsPassword);
        // Qt's driver turns every ';' of its options into a blank, even inside a quoted value.
        if (value.contains(QLatin1Char(';')))
            return refuse(QStringLiteral("the value of %1 holds a ';', which cannot be passed on").arg(keyword));
        if (keyword == QLatin1String("connect_timeout")) {
            const std::optional<int> seconds = secondsOf(value);
            if (!seconds)
                return refuse(QStringLiteral("connect_timeout is a number of seconds"));
            // 0 waits for ever: no station waits longer than the longest.
            value = QString::number(*seconds <= 0 || *seconds > kServerLongestConnectTimeoutSeconds
                                        ? kServerLongestConnectTimeoutSeconds
                                        : *seconds);
        }
        givenKeywords.push_back(keyword);
        parsed.options.emplace_back(keyword, value);
    }
    const std::pair<const char*, int> bounds[] = {
        {"connect_timeout", kServerConnectTimeoutSeconds},
        {"keepalives_idle", kServerKeepaliveIdleSeconds},
        {"keepalives_interval", kServerKeepaliveIntervalSeconds},
        {"keepalives_count", kServerKeepaliveCount},
        {"tcp_user_timeout", kServerTcpUserTimeoutMs},
    };
    for (const auto& [keyword, value] : bounds)
        if (std::find(givenKeywords.begin(), givenKeywords.end(), QLatin1String(keyword)) == givenKeywords.end())
            parsed.options.emplace_back(QString::fromLatin1(keyword), QString::number(value));
    return parsed;
}

QString withoutPasswords(const QString& text, const QString& connection)
{
    const QStringList secrets = secretsOf(connection);
    QString result = text;
    // A message that quotes the whole connection shows it as the connection is shown.
    for (const QString& form : {connection, libpqForm(connection)})
        if (!form.isEmpty() && form != text)
            result.replace(form, masked(form, secrets));
    return masked(result, secrets);
}

QString maskedConnection(const QString& connection)
{
    return withoutPasswords(connection, connection);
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
