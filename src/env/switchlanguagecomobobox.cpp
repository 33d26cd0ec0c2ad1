#include "switchlanguagecomobobox.h"

#include "constants.h"
#include "translatormanager.h"

#include <QComboBox>
#include <QSettings>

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
}

void SwitchLanguageComoboBox::onCurrentIndexChanged(const QString &text)
{
    QSettings().setValue(constants::languageSettingKey, text);
}

} // namespace norvex::regist
