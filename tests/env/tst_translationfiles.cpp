// The shipped translation sources: complete, consistent across contexts, placeholders kept, and
// the typography of translations/GLOSSARY.md (Chinese: full-width punctuation, no space between
// Hanzi and Latin letters or digits; German: a text glued to a field label keeps its leading space).

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// One message as read from a .ts file, together with the name of the context that encloses it.
struct Message
{
    QString context;
    QString source;
    QString comment; // disambiguation: the same source with another comment is another text
    QString translation;
    QString type; // "unfinished", "obsolete", "vanished" or empty
};

// For example, "de" gives translations/Skeldra_de.ts below TAVRINEL_SOURCE_DIR.
QString tsPath(const QString &language)
{
    return QDir(qEnvironmentVariable("TAVRINEL_SOURCE_DIR"))
        .filePath(QStringLiteral("translations/Skeldra_%1.ts").arg(language));
}

// Scans start elements in document order. A name element sets the context for the messages after
// it, a message element clears the fields, and the source and comment fill them in. A message is
// appended only when its translation element is read. The result is false if the file cannot be
// opened or the XML has an error, and out may already hold messages in that case.
bool readTs(const QString &path, QList<Message> &out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            message = Message { context, {}, {}, {}, {} };
        } else if (xml.name() == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("comment")) {
            message.comment = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // The type attribute is read first, because readElementText moves past the element.
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            message.translation = xml.readElementText();
            out << message;
        }
    }
    return !xml.hasError();
}

QStringList placeholders(const QString &text)
{
    // Matches forms such as %1 and %L2. It is static, so the pattern is compiled once.
    static const QRegularExpression placeholder(QStringLiteral("%L?\\d+"));
    QStringList found;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    // Sorting lets a translation reorder its placeholders: "%2 von %1" still matches "%1 of %2".
    found.sort();
    return found;
}

QString describe(const Message &m)
{
    return QStringLiteral("%1 / \"%2\" -> \"%3\"").arg(m.context, m.source, m.translation);
}

} // namespace

class TestTranslationFiles : public QObject
{
    Q_OBJECT

private slots:
    void complete_data();
    void complete();
    void chineseTypography_data();
    void chineseTypography();
    void germanKeepsLeadingSpace();
};

void TestTranslationFiles::complete_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN");
    QTest::newRow("de") << QStringLiteral("de");
}

// Every message translated and current, its placeholders kept, and a text that appears in
// several contexts (set by a form and again by code) translated the same way everywhere, unless
// a disambiguation comment makes it another text.
void TestTranslationFiles::complete()
{
    QFETCH(QString, language);
    QList<Message> messages;
    QVERIFY2(readTs(tsPath(language), messages), qPrintable(tsPath(language)));
    QVERIFY(!messages.isEmpty());
    QMap<QString, Message> bySource;
    QStringList faults;
    for (const Message &m : messages) {
        // Any type attribute counts as a fault, and so does an empty translation.
        if (!m.type.isEmpty() || m.translation.isEmpty())
            faults << QStringLiteral("not finished (%1): ").arg(m.type) + describe(m);
        if (placeholders(m.source) != placeholders(m.translation))
            faults << QStringLiteral("placeholders differ: ") + describe(m);
        // The NUL character between source and comment keeps "ab"+"c" apart from "a"+"bc".
        const QString key = m.source + QChar(0) + m.comment;
        const auto seen = bySource.constFind(key);
        // insert replaces the stored entry, so each message is compared with the last one seen
        // under its key.
        if (seen != bySource.constEnd() && seen->translation != m.translation)
            faults << QStringLiteral("differs between contexts: ") + describe(*seen) + QStringLiteral(" vs ")
                    + describe(m);
        bySource.insert(key, m);
    }
    // All faults are listed in one failure message, rather than stopping at the first.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestTranslationFiles::chineseTypography_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("rule");
    // The Hanzi character class, put in place of %1 in the patterns below.
    const QString hanzi = QStringLiteral("[\\x{3400}-\\x{4dbf}\\x{4e00}-\\x{9fff}]");
    // Half-width punctuation after a Hanzi, or a parenthesis on either side of one.
    QTest::newRow("half-width punctuation") << QStringLiteral("%1[,.!?:;()]|[()]%1").arg(hanzi)
                                            << QStringLiteral("full-width punctuation next to Hanzi");
    // % is included, so a placeholder next to a Hanzi must not be separated by a space either.
    QTest::newRow("Latin-Hanzi space")
        << QStringLiteral("%1 [A-Za-z0-9%]|[A-Za-z0-9%] %1").arg(hanzi)
        << QStringLiteral("no space between Hanzi and Latin letters or digits");
    // Whitespace at the start or end of any Chinese translation.
    QTest::newRow("leading or trailing space")
        << QStringLiteral("^\\s|\\s$") << QStringLiteral("glued to a label without a space");
}

void TestTranslationFiles::chineseTypography()
{
    QFETCH(QString, pattern);
    QFETCH(QString, rule);
    // With Unicode properties, \s and the other classes also match non-ASCII characters.
    const QRegularExpression fault(pattern, QRegularExpression::UseUnicodePropertiesOption);
    QVERIFY(fault.isValid());
    QList<Message> messages;
    QVERIFY(readTs(tsPath(QStringLiteral("zh_CN")), messages));
    QStringList faults;
    for (const Message &m : messages) {
        if (fault.match(m.translation).hasMatch())
            faults << describe(m);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(rule + QStringLiteral(":\n") + faults.join(QLatin1Char('\n'))));
}

// Texts that start with a space follow a field label ("IP-Adresse" + " ist ungültig").
void TestTranslationFiles::germanKeepsLeadingSpace()
{
    QList<Message> messages;
    QVERIFY(readTs(tsPath(QStringLiteral("de")), messages));
    QStringList faults;
    for (const Message &m : messages) {
        // The source and the translation must either both start with a space or both not.
        if (m.source.startsWith(QLatin1Char(' ')) != m.translation.startsWith(QLatin1Char(' ')))
            faults << describe(m);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// Only files are read here, so no application object is needed.
QTEST_APPLESS_MAIN(TestTranslationFiles)
#include "tst_translationfiles.moc"
