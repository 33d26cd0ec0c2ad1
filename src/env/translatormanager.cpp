/*
 * Lists the languages offered by translation files in the translations folder and swaps the
 * application's two translators, its own and Qt's, between them. loadLanguages() maps native
 * language names to locales, always including English, and initialize() then installs the default
 * locale. setTranslationsDir() has to come before init(), since both the file list and the loads
 * read that folder.
 */
#include "translatormanager.h"

#include "envconstants.h"
#include "envlog.h"

#include <QCoreApplication>
#include <QDir>

namespace norvex::regist {

namespace {
const QString kEnglish = QStringLiteral("English");
}

TranslatorManager::TranslatorManager(const QString &filePrefix)
    : m_filePrefix(filePrefix)
{
}

TranslatorManager *TranslatorManager::instance()
{
    static TranslatorManager manager(constants::productName);
    return &manager;
}

void TranslatorManager::setTranslationsDir(const QString &dir)
{
    m_translationsDir = dir;
}

void TranslatorManager::init()
{
    instance()->initialize();
}

void TranslatorManager::initialize()
{
    loadLanguages();
    switchTo(QLocale());
}

QStringList TranslatorManager::languages() const
{
    return m_languages.keys();
}

QString TranslatorManager::currentLanguage() const
{
    if (!m_currentLanguage.isEmpty())
        return m_currentLanguage;
    // Before any switch, the entry whose locale equals the default locale names the language;
    // otherwise English.
    const QLocale defaultLocale;
    for (auto it = m_languages.cbegin(); it != m_languages.cend(); ++it) {
        if (it.value() == defaultLocale)
            return it.value().nativeLanguageName();
    }
    return kEnglish;
}

QString TranslatorManager::languageInForce() const
{
    if (m_languages.contains(m_currentLanguage))
        return m_currentLanguage;
    // Nothing of ours loaded: the untranslated English texts show.
    if (m_appTranslator.isEmpty())
        return kEnglish;
    // A translation file of the same language served a locale of another country.
    for (auto it = m_languages.cbegin(); it != m_languages.cend(); ++it) {
        if (it.value().language() == m_currentLocale.language())
            return it.key();
    }
    return kEnglish;
}

void TranslatorManager::switchLanguage(const QString &nativeLanguageName)
{
    const QString name = m_languages.contains(nativeLanguageName) ? nativeLanguageName : kEnglish;
    // An unknown name goes to English. The fallback locale of value() matters only before
    // loadLanguages() has filled the map.
    switchTo(m_languages.value(name, QLocale(QLocale::English, QLocale::AnyCountry)));
}

void TranslatorManager::loadLanguages()
{
    m_languages.clear();
    m_languages.insert(kEnglish, QLocale(QLocale::English, QLocale::AnyCountry));
    const QDir dir(m_translationsDir);
    const QStringList names = dir.entryList(QStringList { m_filePrefix + QStringLiteral("*.qm") });
    const QLocale system = QLocale::system();
    for (QString name : names) {
        // For prefix_de_DE.qm, cutting at the last dot gives prefix_de_DE, and dropping through
        // the first underscore leaves de_DE for QLocale. A name without an underscore keeps its
        // whole stem.
        name.truncate(name.lastIndexOf(QLatin1Char('.')));
        const int underscore = name.indexOf(QLatin1Char('_'));
        if (underscore >= 0)
            name.remove(0, underscore + 1);
        const QLocale locale(name);
        // English files are skipped, so the single "English" entry stays the only English item.
        if (locale.language() == QLocale::English)
            continue;
        m_languages.insert(locale.nativeLanguageName(), locale);
        // A file matching both the system's language and country becomes the default locale, which
        // initialize() then installs.
        if (locale.language() == system.language() && locale.country() == system.country())
            QLocale::setDefault(locale);
    }
    qCDebug(lcEnv) << "languages in" << m_translationsDir << ":" << m_languages.keys();
}

void TranslatorManager::switchTo(const QLocale &locale)
{
    // Locales with the same native name count as the same language, so nothing is reloaded and
    // m_currentLocale is kept.
    if (locale.nativeLanguageName() == m_currentLanguage)
        return;
    loadTranslator(m_appTranslator, locale, m_filePrefix);
    loadTranslator(m_qtTranslator, locale, QStringLiteral("qt"));
    m_currentLanguage = locale.nativeLanguageName();
    m_currentLocale = locale;
}

void TranslatorManager::loadTranslator(
    QTranslator &translator, const QLocale &locale, const QString &baseName)
{
    // Removing first lets the same translator object be reloaded. After a failed load it stays
    // removed, so that part shows the untranslated texts.
    QCoreApplication::removeTranslator(&translator);
    if (translator.load(locale, baseName, QStringLiteral("_"), m_translationsDir)) {
        QCoreApplication::installTranslator(&translator);
        qCDebug(lcEnv) << "installed" << baseName << "for" << locale.name();
    } else {
        qCDebug(lcEnv) << "no" << baseName << "translation for" << locale.name();
    }
}

} // namespace norvex::regist
