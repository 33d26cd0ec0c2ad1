/*
 * Builds CSV text one field at a time: field() cleans the text, guards against formulas, then
 * quotes it, and record() joins the fields.
 */
#include "csvwriter.h"

#include "plaintext.h"

#include <QRegularExpression>

namespace norvex::regist {

bool CsvWriter::startsLikeFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    switch (text.at(0).unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        break;
    default:
        return false;
    }
    // "-1" or "+2.5" is read as the number it is, never as a formula.
    static const QRegularExpression number(QStringLiteral("\\A[+-]?[0-9]+(\\.[0-9]+)?\\z"));
    // Example: "-1" and "+2.5" stay as they are, while "-1+2" and "=SUM(A1)" get the guard.
    return !number.match(text).hasMatch();
}

QString CsvWriter::field(const QString &text)
{
    QString out = PlainText::sanitized(text);
    // The test runs on the raw text. A leading tab or carriage return still earns the "'" even
    // though sanitizing has already replaced that character.
    if (startsLikeFormula(text))
        out.prepend(QLatin1Char('\''));
    // Quoting comes after the prefix. Example: say "hi", ok becomes "say ""hi"", ok".
    if (out.contains(QLatin1Char(',')) || out.contains(QLatin1Char('"'))) {
        out.replace(QLatin1String("\""), QLatin1String("\"\""));
        out = QLatin1Char('"') + out + QLatin1Char('"');
    }
    return out;
}

QString CsvWriter::record(const QStringList &fields)
{
    QStringList written;
    written.reserve(fields.size());
    for (const QString &text : fields)
        written << field(text);
    return written.join(QLatin1Char(','));
}

} // namespace norvex::regist
