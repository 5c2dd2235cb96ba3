#pragma once

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QString>
#include <QTextCharFormat>
#include <QWidget>

// What an input method sends a widget, as Qt's ibus input context sends it: a composition shown
// underlined with the caret at its end, and committed text. Keys the input method takes never
// arrive as key presses.
namespace inputmethod {

inline void compose(QWidget *widget, const QString &preedit)
{
    QList<QInputMethodEvent::Attribute> attributes;
    if (!preedit.isEmpty()) {
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, 0, int(preedit.size()), underline);
    }
    attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(preedit.size()), 1, QVariant());
    QInputMethodEvent event(preedit, attributes);
    QCoreApplication::sendEvent(widget, &event);
}

inline void commit(QWidget *widget, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace inputmethod
