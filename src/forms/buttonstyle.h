#pragma once

#include <QString>

class QPushButton;

namespace norvex::regist {

// Turns button into a three-state image button cut from a horizontal strip of stateCount
// equal pictures (normal, hover, pressed). An image that cannot be loaded gives a 0 x 0 button.
void setButtonStyle(QPushButton *button, const QString &imagePath, int stateCount);

} // namespace norvex::regist
