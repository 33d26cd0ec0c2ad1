// Every CSV export goes through this writer: fields stay one record each and a spreadsheet
// shows them as text, never running them as formulas.
#include "csvwriter.h"

#include <QtTest>

using namespace norvex::regist;

// Checks how single fields are escaped and how records are joined.
class TestCsvWriter : public QObject
{
    Q_OBJECT

private slots:
    // A comma or quote wraps the field in quotes and doubles inner quotes. Control and bidi
    // characters become '?'. A leading =, +, -, @, tab or carriage return gets an apostrophe, and
    // quoting is applied after that prefix. Plain signed numbers such as -1 and +2.5 stay as they
    // are.
    void field_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "lobby"
                               << "lobby";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("comma") << "hall, east"
                               << "\"hall, east\"";
        QTest::newRow("quote") << "the \"big\" one"
                               << "\"the \"\"big\"\" one\"";
        QTest::newRow("line break") << "a\nb"
                                    << "a?b";
        QTest::newRow("escape sequence") << "a\x1b[2Jb"
                                         << "a?[2Jb";
        QTest::newRow("bidi override") << QString::fromUtf16(u"a\u202Eb") << "a?b";
        QTest::newRow("command") << "=cmd|' /C calc'!A0"
                                 << "'=cmd|' /C calc'!A0";
        QTest::newRow("formula with comma") << "=SUM(A1,A2)"
                                            << "\"'=SUM(A1,A2)\"";
        QTest::newRow("plus") << "+1+1"
                              << "'+1+1";
        QTest::newRow("minus") << "-2+3+cmd|' /C calc'!A0"
                               << "'-2+3+cmd|' /C calc'!A0";
        QTest::newRow("at sign") << "@SUM(1+1)*cmd|' /C calc'!A0"
                                 << "'@SUM(1+1)*cmd|' /C calc'!A0";
        // The apostrophe is added for the tab, and the tab itself is then replaced with '?'.
        QTest::newRow("leading tab") << "\t=1+1"
                                     << "'?=1+1";
        QTest::newRow("leading carriage return") << "\r=1+1"
                                                 << "'?=1+1";
        QTest::newRow("negative number") << "-1"
                                         << "-1";
        QTest::newRow("signed decimal") << "+2.5"
                                        << "+2.5";
        QTest::newRow("equals inside") << "a=b"
                                       << "a=b";
    }

    void field()
    {
        QFETCH(QString, text);
        // QTEST compares the result against the row's "field" column.
        QTEST(CsvWriter::field(text), "field");
    }

    // Fields are escaped one by one and joined with commas. An empty string gives an empty field,
    // a space needs no quotes, and an empty list gives an empty string.
    void record()
    {
        QCOMPARE(CsvWriter::record(
                     { QStringLiteral("a"), QString(), QStringLiteral("=1,2"), QStringLiteral("c d") }),
            QStringLiteral("a,,\"'=1,2\",c d"));
        QCOMPARE(CsvWriter::record({}), QString());
    }
};

// No application object is created, since the writer needs no event loop.
QTEST_APPLESS_MAIN(TestCsvWriter)
#include "tst_csvwriter.moc"
