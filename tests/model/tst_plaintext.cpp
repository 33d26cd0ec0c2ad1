// Texts from the network as they are shown: nothing in them may act on a terminal or reorder
// what follows them on screen.
#include "plaintext.h"

#include <QtTest>

using namespace norvex::regist;

class TestPlainText : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs raw text with its expected display form: every control character and every
    // bidirectional formatting or separator character listed becomes one '?', so "a\x1b[2Jb" keeps
    // "[2J" but loses the escape that would start the sequence.
    void sanitized_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "lobby 2"
                               << "lobby 2";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("clear screen") << "a\x1b[2Jb"
                                      << "a?[2Jb";
        QTest::newRow("window title") << "\x1b]0;owned\x07x"
                                      << "?]0;owned?x";
        // CR and LF are replaced one by one, so "\r\n" gives two question marks, not one.
        QTest::newRow("line breaks and tab") << "one\ntwo\r\nthree\tfour"
                                             << "one?two??three?four";
        // The NUL is appended as a QChar because a string literal would end at it.
        QTest::newRow("delete and nul") << QString::fromUtf8("a\x7f") + QChar(0) + "b"
                                        << "a??b";
        QTest::newRow("C1 control sequence introducer") << QString(QChar(0x9b)) + "31m"
                                                        << "?31m";
        QTest::newRow("right-to-left override")
            << QString::fromUtf16(u"exe\u202Etxt.cmd") << QString::fromUtf16(u"exe?txt.cmd");
        QTest::newRow("embeddings and pop")
            << QString::fromUtf16(u"\u202Aa\u202Bb\u202Cc\u202Dd") << "?a?b?c?d";
        QTest::newRow("isolates") << QString::fromUtf16(u"\u2066x\u2067y\u2068z\u2069") << "?x?y?z?";
        QTest::newRow("marks") << QString::fromUtf16(u"a\u200Eb\u200Fc\u061Cd") << "a?b?c?d";
        QTest::newRow("line and paragraph separators") << QString::fromUtf16(u"a\u2028b\u2029c") << "a?b?c";
        // Letters of other scripts, right-to-left Hebrew included, pass unchanged; what is
        // replaced are the formatting characters, not the direction of the text.
        QTest::newRow("other scripts stay")
            << QString::fromUtf16(u"大厅 Zürich שלום") << QString::fromUtf16(u"大厅 Zürich שלום");
    }

    void sanitized()
    {
        QFETCH(QString, text);
        QTEST(PlainText::sanitized(text), "shown");
    }

    // Widths are terminal columns per code point: each CJK character here takes two, so "大厅1" is 2
    // + 2 + 1 = 5; a combining mark adds nothing; U+20000 is two UTF-16 units yet counts as one
    // wide character, giving 2 + 1 = 3.
    void displayWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("ascii") << "lobby" << 5;
        QTest::newRow("chinese") << QString::fromUtf16(u"大厅1") << 5;
        QTest::newRow("combining mark") << QString::fromUtf16(u"e\u0301") << 1;
        QTest::newRow("outside the basic plane") << QString::fromUtf16(u"\U00020000x") << 3;
    }

    void displayWidth()
    {
        QFETCH(QString, text);
        QTEST(PlainText::displayWidth(text), "width");
    }
};

// No application object is created, since the functions under test need no event loop.
QTEST_APPLESS_MAIN(TestPlainText)
#include "tst_plaintext.moc"
