#pragma once

#include <QChar>
#include <QString>

namespace norvex::regist {

// Texts that come from the network (AP names, SSIDs, version texts) are data, shown as plain
// text. Before such a text reaches a terminal, an export or a label, the characters that could
// act on what shows it are replaced with "?": control characters (an escape sequence, a bell, a
// line break, a tab), the line and paragraph separators, and the bidirectional formatting
// characters that reorder what follows them on screen (overrides, embeddings, isolates, marks).
class PlainText
{
public:
    static constexpr char16_t Replacement = u'?';

    // Whether c is one of the characters above.
    static bool isUnsafe(QChar c);
    // text with every such character replaced by Replacement; the length stays the same.
    static QString sanitized(const QString &text);
    // Terminal cells the text takes: two for a wide (East Asian) character, none for a combining
    // mark, one otherwise. Meant for sanitized text.
    static int displayWidth(const QString &text);
};

} // namespace norvex::regist
