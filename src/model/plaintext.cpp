#include "plaintext.h"

#include <QVector>

namespace norvex::regist {

namespace {

bool isBidiControl(char16_t c)
{
    return c == 0x061C // Arabic letter mark
        || c == 0x200E || c == 0x200F // left-to-right and right-to-left marks
        || (c >= 0x202A && c <= 0x202E) // embeddings, overrides and their end
        || (c >= 0x2066 && c <= 0x2069); // isolates and their end
}

// East Asian wide and full-width characters (the blocks that terminals draw in two cells).
bool isWide(uint c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF)
        || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF)
        || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
        || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F)
        || (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

} // namespace

bool PlainText::isUnsafe(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control: // C0, DEL and C1 (CSI among them)
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return isBidiControl(c.unicode());
    }
}

QString PlainText::sanitized(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (isUnsafe(c))
            c = QChar(Replacement);
    }
    return out;
}

int PlainText::displayWidth(const QString &text)
{
    int width = 0;
    const QVector<uint> codePoints = text.toUcs4();
    for (uint c : codePoints) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing || c == 0x200B)
            continue;
        width += isWide(c) ? 2 : 1;
    }
    return width;
}

} // namespace norvex::regist
