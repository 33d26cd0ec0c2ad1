// Runs with a German system locale (set by the test's environment): the program starts in
// German before anything was saved, and falls back to English without a German file.

#include "translatormanager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvex::regist;

class TestSystemLocale : public QObject
{
    Q_OBJECT

private slots:
    void startsInSystemLanguage();
};

void TestSystemLocale::startsInSystemLanguage()
{
    QCOMPARE(QLocale::system().language(), QLocale::German);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString built = QDir(qEnvironmentVariable("TAVRINEL_BIN_DIR")).filePath(QStringLiteral("translations"));

    // Without a German file the system locale is still the default, but nothing is installed.
    TranslatorManager manager(QStringLiteral("Skeldra"));
    manager.setTranslationsDir(dir.path());
    manager.initialize();
    QCOMPARE(manager.currentLanguage(), QStringLiteral("Deutsch"));
    const QString english = QStringLiteral("There is already a program running!");
    QCOMPARE(QCoreApplication::translate("QObject", "There is already a program running!"), english);

    QVERIFY(QFile::copy(built + QStringLiteral("/Skeldra_de.qm"), dir.filePath(QStringLiteral("Skeldra_de.qm"))));
    QVERIFY(QFile::copy(built + QStringLiteral("/Skeldra_zh_CN.qm"), dir.filePath(QStringLiteral("Skeldra_zh_CN.qm"))));
    TranslatorManager second(QStringLiteral("Skeldra"));
    second.setTranslationsDir(dir.path());
    second.initialize();
    QCOMPARE(QLocale().language(), QLocale::German);
    QCOMPARE(second.currentLanguage(), QStringLiteral("Deutsch"));
    QVERIFY(QCoreApplication::translate("QObject", "There is already a program running!") != english);
}

QTEST_GUILESS_MAIN(TestSystemLocale)
#include "tst_systemlocale.moc"
