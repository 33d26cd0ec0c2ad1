#include "switchlanguagecomobobox.h"

#include "envconstants.h"
#include "translatormanager.h"

#include <QComboBox>
#include <QSettings>
#include <QSignalBlocker>

namespace norvex::regist {

SwitchLanguageComoboBox::SwitchLanguageComoboBox(QComboBox *comboBox, QObject *parent)
    : QObject(parent)
{
    TranslatorManager *manager = TranslatorManager::instance();
    comboBox->addItems(manager->languages());
    // Both receivers get the text of the newly selected item, the manager first.
    connect(comboBox, qOverload<int>(&QComboBox::currentIndexChanged), manager,
        [manager, comboBox](int index) { manager->switchLanguage(comboBox->itemText(index)); });
    connect(comboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
        [this, comboBox](int index) { onCurrentIndexChanged(comboBox->itemText(index)); });
    const QString saved
        = QSettings().value(constants::languageSettingKey, manager->currentLanguage()).toString();
    comboBox->setCurrentText(saved);
    manager->switchLanguage(saved);
    // Show the language actually in force: the saved name, or on first start the system's
    // language, may be no item (an English system's "American English"), and switchLanguage
    // then fell back to English. Selecting it is no choice of the user's, so nothing is saved.
    const int inForce = comboBox->findText(manager->languageInForce());
    if (inForce >= 0 && inForce != comboBox->currentIndex()) {
        const QSignalBlocker quiet(comboBox);
        comboBox->setCurrentIndex(inForce);
    }
}

void SwitchLanguageComoboBox::onCurrentIndexChanged(const QString &text)
{
    QSettings().setValue(constants::languageSettingKey, text);
}

} // namespace norvex::regist
