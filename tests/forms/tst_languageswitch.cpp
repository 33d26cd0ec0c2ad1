// Language switches at run time, with the shipped translations and the application's style
// sheet: afterwards every label, button and list entry of the settings form fits its widget, in
// every direction between the three languages; the dialogs built in each language fit too.

#include "basedialog.h"
#include "basesettingwidget.h"
#include "changepassworddialog.h"
#include "clippedtexts.h"
#include "formstesthelpers.h"
#include "translatormanager.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace norvex::regist;
using norvex::regist::testing::clippedTexts;

namespace {

QString nativeName(const QString &code)
{
    return code == QLatin1String("en") ? QStringLiteral("English") : QLocale(code).nativeLanguageName();
}

// Switches and tells whether the texts really are in that language (not the English fallback).
bool switchTo(const QString &code)
{
    TranslatorManager::instance()->switchLanguage(nativeName(code));
    const QString apply = QCoreApplication::translate("QObject", "Apply");
    return (apply == QLatin1String("Apply")) == (code == QLatin1String("en"));
}

APInfo dualBandDevice()
{
    APInfo info(QStringLiteral("192.168.10.20"), 0x0011223344AAULL, true);
    info.name = QStringLiteral("Lobby-AP");
    info.password = QStringLiteral("example-pass");
    info.has2g = true;
    info.channel2g = 0; // "Auto"
    info.has5g = true;
    info.channel5g = 157;
    info.txPower2g = 0; // "Default"
    info.txPower5g = 100;
    info.schdReboot = 0; // "Disable"
    return info;
}

// The form as the main window holds it: a column with the brand picture (300 px wide) under it.
struct FormFrame
{
    QWidget frame;
    BaseSettingWidget *form;

    FormFrame()
    {
        frame.setObjectName(QStringLiteral("widget_main"));
        auto *layout = new QVBoxLayout(&frame);
        form = new BaseSettingWidget(&frame);
        layout->addWidget(form);
        layout->addSpacing(20);
        auto *brand = new QLabel(&frame);
        brand->setFixedSize(300, 96);
        layout->addWidget(brand);
        form->setApInfo(dualBandDevice(), false, true, true);
        frame.show();
        frame.resize(frame.minimumSizeHint()); // the narrowest the window gives the form
    }
};

// Both band pages, since each shows its own lists and labels.
void verifyNothingClipped(FormFrame &f, const QString &when)
{
    for (const bool is24G : { true, false }) {
        f.form->selectBand(is24G);
        QCoreApplication::processEvents();
        const QStringList clipped = clippedTexts(&f.frame);
        QVERIFY2(clipped.isEmpty(),
            qPrintable(QStringLiteral("%1, %2 GHz page:\n")
                           .arg(when, is24G ? QLatin1String("2.4") : QLatin1String("5"))
                + clipped.join(QLatin1Char('\n'))));
    }
}

} // namespace

class TestLanguageSwitch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void formAfterSwitch_data();
    void formAfterSwitch();
    void dialogsInEachLanguage_data();
    void dialogsInEachLanguage();
};

void TestLanguageSwitch::initTestCase()
{
    formstest::initFormsTest();
    QFile sheet(QStringLiteral(":/razeZI.qss"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    const QString style = QString::fromUtf8(sheet.readAll());
    QVERIFY(style.contains(QLatin1String("QComboBox")));
    qApp->setStyleSheet(style);

    const QString dir
        = QDir(qEnvironmentVariable("TAVRINEL_BIN_DIR")).filePath(QStringLiteral("translations"));
    for (const char *file : { "Skeldra_de.qm", "Skeldra_zh_CN.qm" })
        QVERIFY2(QFile::exists(QDir(dir).filePath(QLatin1String(file))), "build the translations first");
    TranslatorManager::instance()->setTranslationsDir(dir);
    TranslatorManager::instance()->initialize();
    for (const char *code : { "en", "de", "zh_CN" })
        QVERIFY(TranslatorManager::instance()->languages().contains(nativeName(QLatin1String(code))));
}

void TestLanguageSwitch::cleanupTestCase()
{
    TranslatorManager::instance()->switchLanguage(QStringLiteral("English"));
}

void TestLanguageSwitch::formAfterSwitch_data()
{
    // The first language is in force when the form is built; the form follows the others.
    QTest::addColumn<QStringList>("languages");
    const QString en = QStringLiteral("en"), de = QStringLiteral("de"), zh = QStringLiteral("zh_CN");
    QTest::newRow("en -> de -> en") << QStringList { en, de, en };
    QTest::newRow("en -> zh_CN -> en") << QStringList { en, zh, en };
    QTest::newRow("de -> en -> de") << QStringList { de, en, de };
    QTest::newRow("de -> zh_CN -> de") << QStringList { de, zh, de };
    QTest::newRow("zh_CN -> de -> zh_CN") << QStringList { zh, de, zh };
    QTest::newRow("zh_CN -> en") << QStringList { zh, en };
}

void TestLanguageSwitch::formAfterSwitch()
{
    QFETCH(QStringList, languages);
    QVERIFY(switchTo(languages.first()));
    FormFrame f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.frame));
    verifyNothingClipped(f, QStringLiteral("built in ") + languages.first());
    if (QTest::currentTestFailed())
        return;
    for (int i = 1; i < languages.size(); ++i) {
        QVERIFY(switchTo(languages.at(i)));
        f.form->retranslate(); // as the main window does on a language change
        const auto *timer = formstest::child<QComboBox>(f.form, "comboBox_timer");
        QCOMPARE(timer->itemText(0), QCoreApplication::translate("QObject", "Default"));
        verifyNothingClipped(f, QStringLiteral("after switching to ") + languages.at(i));
        if (QTest::currentTestFailed())
            return;
    }
}

void TestLanguageSwitch::dialogsInEachLanguage_data()
{
    QTest::addColumn<QString>("language");
    for (const char *code : { "en", "de", "zh_CN" })
        QTest::newRow(code) << QString::fromLatin1(code);
}

// Dialogs are built while a language is in force; their texts come from that language.
void TestLanguageSwitch::dialogsInEachLanguage()
{
    QFETCH(QString, language);
    QVERIFY(switchTo(language));

    ChangePasswordDialog changePassword(QStringLiteral("example-pass"));
    changePassword.show();
    QVERIFY(QTest::qWaitForWindowExposed(&changePassword));
    QStringList clipped = clippedTexts(&changePassword);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));

    // The longest messages the settings form shows: its longest label before the longest rule.
    const QStringList messages {
        QObject::tr("There is already a program running!"),
        QStringLiteral("5G SSID")
            + QObject::tr(" can only contain Chinese, English, digital and the following "
                          "special character: !@#^&()+_-={}[]."),
        QObject::tr("5G SSID wireless password")
            + QObject::tr(" can't not be angle of characters and Chinese characters"),
        QObject::tr("5G SSID wireless password")
            + QObject::tr(" can't not be space ~$%\"<>`\\;',/ character"),
    };
    for (const QString &message : messages) {
        BaseDialog dialog(nullptr);
        dialog.setText(message);
        dialog.setCancelVisible(true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        clipped = clippedTexts(&dialog);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }
}

QTEST_MAIN(TestLanguageSwitch)
#include "tst_languageswitch.moc"
