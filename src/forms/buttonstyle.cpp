/*
 * Styles a push button from one horizontal image strip: the button is sized to one picture, and
 * the style sheet shifts the image for hover and pressed.
 */
#include "buttonstyle.h"

#include <QPixmap>
#include <QPushButton>

namespace norvex::regist {

void setButtonStyle(QPushButton *button, const QString &imagePath, int stateCount)
{
    if (!button || stateCount < 1)
        return;
    const QPixmap pixmap(imagePath);
    // Integer division: a 120 x 40 strip with stateCount 3 gives 40, so normal, hover and pressed
    // start at 0, 40 and 80 px.
    const int stateWidth = pixmap.width() / stateCount;
    button->setFixedSize(stateWidth, pixmap.height());
    const QString style
        = QStringLiteral("QPushButton{border-width: 41px; border-image: url(%1)  0 0 0 %2 repeat  "
                         "repeat;border-width: 0px; border-radius: 0px;}"
                         "QPushButton::hover{border-image: url(%1) 0 0 0 %3  repeat  repeat;}"
                         "QPushButton::pressed{border-image: url(%1) 0 0 0 %4 repeat  repeat;}")
              .arg(imagePath)
              .arg(0)
              .arg(stateWidth)
              .arg(2 * stateWidth);
    button->setStyleSheet(style);
}

} // namespace norvex::regist
