#pragma once

#include <QString>
#include <QStringList>

namespace norvex::regist {

// The one writer of CSV text, for every export (the command line's lists and results, the
// operations report). Each field is written as plain text (PlainText: no control or bidi
// characters, so no raw line break either) and is kept from being read as a formula: a field
// that starts with =, +, -, @, a tab or a carriage return gets a leading "'", unless it is a
// plain number. Fields with a comma or a double quote are quoted, quotes doubled.
class CsvWriter
{
public:
    static QString field(const QString &text);
    // The fields joined by commas, without a line end.
    static QString record(const QStringList &fields);
    // The text a spreadsheet could take for a formula (before the guard).
    static bool startsLikeFormula(const QString &text);
};

} // namespace norvex::regist
