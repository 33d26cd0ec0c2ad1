#pragma once

class QAction;
class QLineEdit;

namespace norvex::regist {

// Hides what is typed into a password or key field and puts a checkable eye button at the
// end of the field that shows the text while it is checked. The action is a child of the
// field with the object name "showPasswordAction".
QAction *addPasswordEchoToggle(QLineEdit *edit);
// The action added by addPasswordEchoToggle, or nullptr.
QAction *passwordEchoToggle(const QLineEdit *edit);
// Re-sets the button's tool tip in the current language.
void retranslatePasswordEchoToggle(QLineEdit *edit);

} // namespace norvex::regist
