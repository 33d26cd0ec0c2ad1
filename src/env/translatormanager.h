#pragma once

#include <QLocale>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace norvex::regist {

// Knows which interface languages are available in the translations folder, loads the
// translation files of one of them and installs them into the application. One per process.
class TranslatorManager : public QObject
{
    Q_OBJECT
public:
    explicit TranslatorManager(const QString &filePrefix);

    static TranslatorManager *instance();

    void setTranslationsDir(const QString &dir);
    QString translationsDir() const { return m_translationsDir; }
    // Lists the languages and installs the one matching the default locale (on instance()).
    static void init();
    // The same for this manager: lists the languages afresh and installs the default one.
    void initialize();
    // Native language names, in map order (by UTF-16 code units).
    QStringList languages() const;
    QString currentLanguage() const;
    // The entry of languages() whose texts are in force. currentLanguage() is the native name
    // of the locale in force, which need not be an entry: on an English system it is
    // "American English" or "British English", and a locale without a translation file of
    // ours shows the English texts. Those cases give "English".
    QString languageInForce() const;

public slots:
    void switchLanguage(const QString &nativeLanguageName);

private:
    void loadLanguages();
    void switchTo(const QLocale &locale);
    void loadTranslator(QTranslator &translator, const QLocale &locale, const QString &baseName);

    QTranslator m_qtTranslator;
    QTranslator m_appTranslator;
    QString m_filePrefix;
    QString m_translationsDir;
    QString m_currentLanguage;
    QLocale m_currentLocale;
    QMap<QString, QLocale> m_languages;
};

} // namespace norvex::regist
