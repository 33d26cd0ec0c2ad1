#pragma once

#include <QObject>

class QComboBox;

namespace norvex::regist {

// Fills a language combo box from the TranslatorManager, installs the chosen language and
// remembers the user's choice in the settings under "language". Not a widget itself.
class SwitchLanguageComoboBox : public QObject
{
    Q_OBJECT
public:
    SwitchLanguageComoboBox(QComboBox *comboBox, QObject *parent);

private slots:
    void onCurrentIndexChanged(const QString &text);
};

} // namespace norvex::regist
