/*
 * Adds a checkable eye button to a line edit that switches its text between hidden and shown. The
 * action is found again by its object name among the edit's direct children, which keeps a second
 * call from adding another button and lets the retranslate routine refresh the tooltip and text
 * for the current state.
 */
#include "passwordecho.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace norvex::regist {

namespace {

const char *const kActionName = "showPasswordAction";

// A small eye; struck through when the text is hidden.
QIcon eyeIcon(bool struck)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour(80, 80, 80);
    painter.setPen(QPen(colour, 2.5));
    QPainterPath outline;
    outline.moveTo(3, 16);
    outline.quadTo(16, 3, 29, 16);
    outline.quadTo(16, 29, 3, 16);
    painter.drawPath(outline);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(16, 16), 4.5, 4.5);
    // The stroke runs corner to corner, from lower left to upper right.
    if (struck) {
        painter.setPen(QPen(colour, 3));
        painter.drawLine(QPointF(5, 27), QPointF(27, 5));
    }
    painter.end();
    QIcon icon;
    icon.addPixmap(pixmap);
    return icon;
}

void updateToggle(QAction *action, bool shown)
{
    // Hidden text gets the struck eye; shown text gets the plain one.
    action->setIcon(eyeIcon(!shown));
    const QString text = shown ? QObject::tr("Hide password") : QObject::tr("Show password");
    action->setToolTip(text);
    // The button in the field shows the icon only; its text is its name for screen readers.
    action->setText(text);
}

} // namespace

QAction *addPasswordEchoToggle(QLineEdit *edit)
{
    // A second call on the same edit returns the first action, so the echo mode and the connection
    // are not set up twice.
    if (QAction *existing = passwordEchoToggle(edit))
        return existing;
    edit->setEchoMode(QLineEdit::Password);
    auto *action = new QAction(edit);
    action->setObjectName(QLatin1String(kActionName));
    action->setCheckable(true);
    action->setChecked(false);
    updateToggle(action, false);
    // The edit is the context object and also the action's parent, so the connection ends when the
    // edit is destroyed.
    QObject::connect(action, &QAction::toggled, edit, [edit, action](bool shown) {
        edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        updateToggle(action, shown);
    });
    edit->addAction(action, QLineEdit::TrailingPosition);
    return action;
}

QAction *passwordEchoToggle(const QLineEdit *edit)
{
    // Only direct children are searched; a null edit gives null.
    return edit ? edit->findChild<QAction *>(QLatin1String(kActionName), Qt::FindDirectChildrenOnly)
                : nullptr;
}

void retranslatePasswordEchoToggle(QLineEdit *edit)
{
    if (QAction *action = passwordEchoToggle(edit))
        updateToggle(action, action->isChecked());
}

} // namespace norvex::regist
