#pragma once

// Finds texts that do not fit the widget showing them: labels, push buttons, check boxes and
// every item of a combo box, measured against the room the style (style sheet included) gives
// the text; a word-wrapped label is measured in height as well. Hidden widgets are skipped. Call it after the
// widget tree has been shown and laid out; each finding reads "<object name>: "<text>" needs N px, has M px".
//
//   QCoreApplication::processEvents();
//   const QStringList clipped = norvex::regist::testing::clippedTexts(window);
//   QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QWidget>

namespace norvex::regist::testing {

namespace detail {

inline QString finding(const QWidget *w, const QString &text, int needed, int room)
{
    return QStringLiteral("%1 (%2): \"%3\" needs %4 px, has %5 px")
        .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()), text)
        .arg(needed)
        .arg(room);
}

// Widest line of a (possibly multi-line) text; mnemonic ampersands are not drawn.
inline int textWidth(const QWidget *w, QString text)
{
    text.remove(QLatin1Char('&'));
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, w->fontMetrics().horizontalAdvance(line));
    return widest;
}

// A word-wrapped label must hold its wrapped text in its height, and its longest word in its width.
inline void checkLabel(const QLabel *label, QStringList &out)
{
    if (label->text().isEmpty() || label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        return;
    const QRect room = label->contentsRect().adjusted(
        label->margin(), label->margin(), -label->margin(), -label->margin() - qMax(label->indent(), 0));
    if (!label->wordWrap()) {
        const int needed = textWidth(label, label->text());
        if (needed > room.width())
            out << finding(label, label->text(), needed, room.width());
        return;
    }
    const QRect wrapped = label->fontMetrics().boundingRect(
        QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap | label->alignment(), label->text());
    if (wrapped.width() > room.width())
        out << finding(label, label->text(), wrapped.width(), room.width());
    if (wrapped.height() > room.height())
        out << finding(label, label->text(), wrapped.height(), room.height()) + QStringLiteral(" (height)");
}

inline void checkPushButton(const QPushButton *button, QStringList &out)
{
    if (button->text().isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (button->isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    if (!button->icon().isNull())
        room.setWidth(room.width() - button->iconSize().width() - 4);
    const int needed = textWidth(button, button->text());
    if (needed > room.width())
        out << finding(button, button->text(), needed, room.width());
}

inline void checkCheckBox(const QCheckBox *box, QStringList &out)
{
    if (box->text().isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    const int needed = textWidth(box, box->text());
    if (needed > room.width())
        out << finding(box, box->text(), needed, room.width());
}

// Every item may become the current one, so every item must fit the edit field (the style
// sheet draws the current text clipped to that field).
inline void checkComboBox(const QComboBox *combo, QStringList &out)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    option.currentText = combo->currentText();
    const int room = combo->style()
                         ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
                         .width();
    for (int i = 0; i < combo->count(); ++i) {
        const QString text = combo->itemText(i);
        const int needed = combo->fontMetrics().horizontalAdvance(text);
        if (needed > room)
            out << finding(combo, text, needed, room);
    }
}

} // namespace detail

inline QStringList clippedTexts(const QWidget *root)
{
    QStringList out;
    QList<const QWidget *> widgets { root };
    for (const QWidget *w : root->findChildren<QWidget *>())
        widgets << w;
    for (const QWidget *w : widgets) {
        if (!w->isVisible())
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(w))
            detail::checkLabel(label, out);
        else if (const auto *button = qobject_cast<const QPushButton *>(w))
            detail::checkPushButton(button, out);
        else if (const auto *box = qobject_cast<const QCheckBox *>(w))
            detail::checkCheckBox(box, out);
        else if (const auto *combo = qobject_cast<const QComboBox *>(w))
            detail::checkComboBox(combo, out);
    }
    return out;
}

} // namespace norvex::regist::testing
