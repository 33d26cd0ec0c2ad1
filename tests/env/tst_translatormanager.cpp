// Language listing, switching, fallback and the remembered choice.

#include "switchlanguagecomobobox.h"
#include "translatormanager.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvex::regist;

namespace {

const char *kSource = "There is already a program running!";

QString translated()
{
    return QCoreApplication::translate("QObject", kSource);
}

// What the manager reports while English is in force: the English locale's native name.
QString englishInForce()
{
    return QLocale(QLocale::English, QLocale::AnyCountry).nativeLanguageName();
}

QString builtTranslation(const QString &name)
{
    return QDir(qEnvironmentVariable("TAVRINEL_BIN_DIR")).filePath(QStringLiteral("translations/") + name);
}

// Counts the language-change events Qt sends to the application object.
class LanguageChangeCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++count;
        return false;
    }
};

} // namespace

class TestTranslatorManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void noTranslations();
    void listsNativeNamesInMapOrder();
    void fileWithoutLocaleGivesCLocale();
    void switchesAndFallsBackToEnglish();
    void sameLanguageLoadsNothingAgain();
    void comboBoxOnFirstStart();
    void comboBoxSavesChoice();
    void comboBoxRestoresSavedLanguage();
    void comboBoxWithUnknownSavedLanguage();
    void comboBoxWhenLanguageInForceIsNoItem();

private:
    void useFolder(const QStringList &qmNames);

    QTemporaryDir m_dir;
    QString m_german;
};

void TestTranslatorManager::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Pellwyn"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavrinel"));
    QVERIFY(m_dir.isValid());
    QVERIFY2(
        QFile::exists(builtTranslation(QStringLiteral("Skeldra_de.qm"))), "build the translations first");
    QTranslator probe;
    QVERIFY(probe.load(builtTranslation(QStringLiteral("Skeldra_de.qm"))));
    m_german = probe.translate("QObject", kSource);
    QVERIFY2(!m_german.isEmpty() && m_german != QLatin1String(kSource), "German text missing");
}

void TestTranslatorManager::init()
{
    QSettings().clear();
    // Start every case in English with no translator installed.
    TranslatorManager::instance()->setTranslationsDir(QString());
    TranslatorManager::instance()->initialize();
    TranslatorManager::instance()->switchLanguage(QStringLiteral("English"));
    QCOMPARE(translated(), QString::fromLatin1(kSource));
}

void TestTranslatorManager::useFolder(const QStringList &qmNames)
{
    QDir dir(m_dir.path());
    for (const QString &f : dir.entryList(QDir::Files))
        dir.remove(f);
    for (const QString &name : qmNames) {
        const QString built = builtTranslation(name);
        if (QFile::exists(built))
            QVERIFY(QFile::copy(built, dir.filePath(name)));
        else
            QVERIFY(QFile(dir.filePath(name)).open(QIODevice::WriteOnly)); // listed, not loadable
    }
    TranslatorManager::instance()->setTranslationsDir(m_dir.path());
    TranslatorManager::instance()->initialize();
}

void TestTranslatorManager::noTranslations()
{
    useFolder({});
    TranslatorManager *manager = TranslatorManager::instance();
    QCOMPARE(manager->languages(), QStringList { QStringLiteral("English") });
    manager->switchLanguage(QStringLiteral("English"));
    QCOMPARE(manager->currentLanguage(), englishInForce());
    QCOMPARE(translated(), QString::fromLatin1(kSource));

    QComboBox combo;
    SwitchLanguageComoboBox binding(&combo, nullptr);
    QCOMPARE(combo.count(), 1);
    QCOMPARE(combo.itemText(0), QStringLiteral("English"));
    QCOMPARE(translated(), QString::fromLatin1(kSource));
}

void TestTranslatorManager::listsNativeNamesInMapOrder()
{
    useFolder({ QStringLiteral("Skeldra_zh_CN.qm"), QStringLiteral("Skeldra_de.qm"),
        QStringLiteral("Skeldra_en_GB.qm"), QStringLiteral("other_fr.qm") });
    const QString chinese = QLocale(QStringLiteral("zh_CN")).nativeLanguageName();
    // Ordered by UTF-16 code units; English translation files are not listed twice;
    // files of another prefix are not languages of ours.
    QCOMPARE(TranslatorManager::instance()->languages(),
        (QStringList { QStringLiteral("Deutsch"), QStringLiteral("English"), chinese }));

    QComboBox combo;
    SwitchLanguageComoboBox binding(&combo, nullptr);
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    QCOMPARE(items, TranslatorManager::instance()->languages());
}

void TestTranslatorManager::fileWithoutLocaleGivesCLocale()
{
    useFolder({ QStringLiteral("Skeldra.qm") });
    const QStringList languages = TranslatorManager::instance()->languages();
    QCOMPARE(languages.size(), 2);
    QVERIFY(languages.contains(QLocale::c().nativeLanguageName()));
    QVERIFY(languages.contains(QStringLiteral("English")));
}

void TestTranslatorManager::switchesAndFallsBackToEnglish()
{
    useFolder({ QStringLiteral("Skeldra_de.qm"), QStringLiteral("qt_de.qm"), QStringLiteral("qtbase_de.qm"),
        QStringLiteral("qtscript_de.qm"), QStringLiteral("qtmultimedia_de.qm"),
        QStringLiteral("qtxmlpatterns_de.qm") });
    TranslatorManager *manager = TranslatorManager::instance();
    manager->switchLanguage(QStringLiteral("Deutsch"));
    QCOMPARE(manager->currentLanguage(), QStringLiteral("Deutsch"));
    QCOMPARE(translated(), m_german);
    // Qt's own texts (standard buttons) come along: qt_de.qm loads only with every module
    // catalogue it names beside it, as the build places them.
    QVERIFY(QFile::exists(builtTranslation(QStringLiteral("qtbase_de.qm"))));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));

    manager->switchLanguage(QStringLiteral("Klingon"));
    QCOMPARE(manager->currentLanguage(), englishInForce());
    QCOMPARE(translated(), QString::fromLatin1(kSource));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

void TestTranslatorManager::sameLanguageLoadsNothingAgain()
{
    useFolder({ QStringLiteral("Skeldra_de.qm") });
    TranslatorManager *manager = TranslatorManager::instance();
    manager->switchLanguage(QStringLiteral("Deutsch"));
    LanguageChangeCounter counter;
    qApp->installEventFilter(&counter);
    manager->switchLanguage(QStringLiteral("Deutsch"));
    QCoreApplication::processEvents();
    QCOMPARE(counter.count, 0);
    manager->switchLanguage(QStringLiteral("English"));
    QCoreApplication::processEvents();
    QVERIFY(counter.count > 0);
    qApp->removeEventFilter(&counter);
}

// Nothing saved yet, and the system's language has no translation file: the box shows the
// English texts' item. The test runs under C and, registered again, under two English locales.
void TestTranslatorManager::comboBoxOnFirstStart()
{
    useFolder({ QStringLiteral("Skeldra_de.qm"), QStringLiteral("Skeldra_zh_CN.qm") });
    const QString system = qEnvironmentVariable("LC_ALL");
    QComboBox combo;
    SwitchLanguageComoboBox binding(&combo, nullptr);
    QCOMPARE(combo.currentText(), QStringLiteral("English"));
    QCOMPARE(TranslatorManager::instance()->languageInForce(), QStringLiteral("English"));
    QCOMPARE(translated(), QString::fromLatin1(kSource));
    if (system.startsWith(QLatin1String("en_US")) || system.startsWith(QLatin1String("en_GB"))) {
        // The language in force is "American English" or "British English": no item, so the
        // box is set to English without saving anything.
        const QString inForce = TranslatorManager::instance()->currentLanguage();
        QVERIFY2(inForce == QLatin1String("American English") || inForce == QLatin1String("British English"),
            qPrintable(inForce));
        QVERIFY(!TranslatorManager::instance()->languages().contains(inForce));
        QVERIFY(!QSettings().contains(QStringLiteral("language")));
    } else {
        // Under C the language in force is reported as "English" itself: an item, selected
        // through the box, which counts as a choice.
        QCOMPARE(system, QStringLiteral("C.UTF-8"));
        QCOMPARE(QSettings().value(QStringLiteral("language")).toString(), QStringLiteral("English"));
    }
}

void TestTranslatorManager::comboBoxSavesChoice()
{
    useFolder({ QStringLiteral("Skeldra_de.qm"), QStringLiteral("Skeldra_zh_CN.qm") });
    QComboBox combo;
    SwitchLanguageComoboBox binding(&combo, nullptr);
    QCOMPARE(combo.currentText(), QStringLiteral("English"));

    combo.setCurrentText(QStringLiteral("Deutsch"));
    QCOMPARE(QSettings().value(QStringLiteral("language")).toString(), QStringLiteral("Deutsch"));
    QCOMPARE(translated(), m_german);
    combo.setCurrentText(QStringLiteral("English"));
    QCOMPARE(QSettings().value(QStringLiteral("language")).toString(), QStringLiteral("English"));
    QCOMPARE(translated(), QString::fromLatin1(kSource));
}

void TestTranslatorManager::comboBoxRestoresSavedLanguage()
{
    useFolder({ QStringLiteral("Skeldra_de.qm"), QStringLiteral("Skeldra_zh_CN.qm") });
    QSettings().setValue(QStringLiteral("language"), QStringLiteral("Deutsch"));
    QComboBox combo;
    SwitchLanguageComoboBox binding(&combo, nullptr);
    QCOMPARE(combo.currentText(), QStringLiteral("Deutsch"));
    QCOMPARE(TranslatorManager::instance()->currentLanguage(), QStringLiteral("Deutsch"));
    QCOMPARE(translated(), m_german);
}

void TestTranslatorManager::comboBoxWithUnknownSavedLanguage()
{
    useFolder({ QStringLiteral("Skeldra_de.qm") });
    QSettings().setValue(QStringLiteral("language"), QStringLiteral("Klingon"));
    QComboBox combo;
    SwitchLanguageComoboBox binding(&combo, nullptr);
    // English is in force, and shown; the saved name stays until the user picks one.
    QCOMPARE(combo.currentText(), QStringLiteral("English"));
    QCOMPARE(translated(), QString::fromLatin1(kSource));
    QCOMPARE(TranslatorManager::instance()->currentLanguage(), englishInForce());
    QCOMPARE(QSettings().value(QStringLiteral("language")).toString(), QStringLiteral("Klingon"));
}

void TestTranslatorManager::comboBoxWhenLanguageInForceIsNoItem()
{
    useFolder({ QStringLiteral("Skeldra_de.qm") });
    // English in force under its locale's native name, which is not an item.
    TranslatorManager::instance()->switchLanguage(QStringLiteral("English"));
    QComboBox combo;
    SwitchLanguageComoboBox binding(&combo, nullptr);
    // The box shows English, not its first item (Deutsch), and saves nothing.
    QCOMPARE(combo.currentText(), QStringLiteral("English"));
    QCOMPARE(translated(), QString::fromLatin1(kSource));
    QVERIFY(!QSettings().contains(QStringLiteral("language")));
    // The user's pick is saved and installed at once.
    combo.setCurrentText(QStringLiteral("Deutsch"));
    QCOMPARE(QSettings().value(QStringLiteral("language")).toString(), QStringLiteral("Deutsch"));
    QCOMPARE(translated(), m_german);
}

QTEST_MAIN(TestTranslatorManager)
#include "tst_translatormanager.moc"
