#pragma once

#include <QObject>
#include <QTextObjectInterface>

class QAbstractTextDocumentLayout;

// Draws the picture characters read from RTF at their size: PNG, JPEG and bitmaps through Qt's
// image readers, EMF and WMF through our metafile player. Decoded pictures are cached by the
// number each picture got when it was read; a picture that cannot or may not be decoded shows a
// placeholder of its size.
class PictureObject final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit PictureObject(QObject *parent = nullptr);

    // Makes the layout draw pictures through a PictureObject it owns.
    static void install(QAbstractTextDocumentLayout *layout);

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;
};
