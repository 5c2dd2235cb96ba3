#pragma once

#include <QObject>
#include <QTextObjectInterface>

// Draws the kept object characters of a document (KeptObject in textproperties.h): a small grey
// sign where a footnote, bookmark, field or break stands, or the base text of a ruby field with
// its reading above. Other object kinds (pictures) are drawn by handlers of the same shape,
// registered on the layout for their own object type.
class KeptObjectPainter final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;
};
