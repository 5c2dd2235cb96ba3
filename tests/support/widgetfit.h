#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>

// Checks that a form shows its texts whole: what the text of a one-line label inks, and
// whether every control lies inside its parent with room for its caption.

// The caption or text a control shows: a button's caption, an edit's text, a group's title.
inline QString controlText(const QWidget *w)
{
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *g = qobject_cast<const QGroupBox *>(w))
        return g->title();
    return {};
}

// Where a one-line label's text is inked, in its parent's coordinates.
inline QRect labelInk(const QLabel &label)
{
    const QFontMetrics metrics(label.font());
    const QRect line = QStyle::alignedRect(label.layoutDirection(), label.alignment(),
                                           QSize(metrics.horizontalAdvance(label.text()), metrics.height()),
                                           label.contentsRect());
    const QRect ink = metrics.tightBoundingRect(label.text());
    return ink.translated(line.left(), line.top() + metrics.ascent()).translated(label.pos());
}

// Where a child's text may be inked: inside a panel's border, or anywhere inside a group box's
// frame (its caption sits on the top line, beside the children below it).
inline QRect inkArea(const QWidget &parent)
{
    if (qobject_cast<const QGroupBox *>(&parent))
        return parent.rect().adjusted(2, 2, -2, -2);
    return parent.contentsRect();
}

// The names of the visible-to-root controls whose caption would be cut: a control outside its
// parent, a one-line label whose text leaves its parent's inside, a check box or radio button
// narrower than its caption needs, a button narrower than its text.
inline QStringList clippedControls(const QWidget &root)
{
    QStringList clipped;
    for (QWidget *w : root.findChildren<QWidget *>()) {
        QWidget *parent = w->parentWidget();
        if (!parent || !w->isVisibleTo(&root) || w->objectName().isEmpty() || w->objectName().startsWith(u"qt_"))
            continue;
        if (!parent->rect().contains(w->geometry()))
            clipped << w->objectName();
        else if (auto *label = qobject_cast<QLabel *>(w); label && !label->wordWrap() && !label->text().isEmpty()) {
            if (!inkArea(*parent).contains(labelInk(*label))
                || !label->rect().contains(labelInk(*label).translated(-label->pos())))
                clipped << w->objectName();
        } else if (auto *box = qobject_cast<QAbstractButton *>(w);
                   qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            const bool check = qobject_cast<QCheckBox *>(w);
            const QRect contents = box->style()->subElementRect(
                check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, box);
            if (contents.left() + box->fontMetrics().horizontalAdvance(box->text()) > box->width())
                clipped << w->objectName();
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            if (button->fontMetrics().horizontalAdvance(button->text()) + 4 > button->width())
                clipped << w->objectName();
        }
    }
    return clipped;
}
