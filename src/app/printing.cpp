#include "app/printing.h"

#include "platform/base/errors.h"
#include "platform/text/keptobject.h"
#include "platform/text/pictureobject.h"
#include "platform/text/textproperties.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextFrame>

#include <memory>

namespace printing {

void setUpPage(QPagedPaintDevice &device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(25, 25, 20, 25),
                                     QPageLayout::Millimeter));
}

QString footer(int page)
{
    return QStringLiteral("- %1 -").arg(page);
}

int print(const QTextDocument &source, QPagedPaintDevice &device)
{
    const int dpi = device.logicalDpiY();
    const QRect body = device.pageLayout().paintRectPixels(dpi);
    const QRect full = device.pageLayout().fullRectPixels(dpi);
    std::unique_ptr<QTextDocument> doc(source.clone());
    // The copy has a layout of Qt's own, which knows nothing of our object characters: without
    // their handlers pictures and kept marks would print as nothing.
    PictureObject::install(doc->documentLayout());
    doc->documentLayout()->registerHandler(textproperty::KeptObject, new KeptObjectPainter(doc->documentLayout()));
    // A font the editor gave in pixels would print at the printer's pixels: give it in points.
    QFont font = doc->defaultFont();
    if (font.pixelSize() > 0) {
        font.setPointSizeF(font.pixelSize() * 72.0 / 96.0);
        doc->setDefaultFont(font);
    }
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
    QTextFrameFormat root = doc->rootFrame()->frameFormat();
    root.clearBackground();
    root.setMargin(0);
    doc->rootFrame()->setFrameFormat(root);
    doc->documentLayout()->setPaintDevice(&device);
    doc->setPageSize(body.size());

    QPainter painter(&device);
    if (!painter.isActive())
        throw AppError(QStringLiteral("印刷を始められません。"));
    const int pages = qMax(1, doc->pageCount());
    QAbstractTextDocumentLayout::PaintContext context;
    // Text without a colour of its own prints black, whatever the screen's theme.
    context.palette.setColor(QPalette::Text, Qt::black);
    QFont footerFont = doc->defaultFont();
    footerFont.setPointSize(9);
    const int footerTop = body.height() + (full.height() - body.bottom()) / 4;
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            device.newPage();
        painter.save();
        const QRectF view(0, (page - 1) * body.height(), body.width(), body.height());
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        context.clip = view;
        doc->documentLayout()->draw(&painter, context);
        painter.restore();
        painter.setFont(footerFont);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, footerTop, body.width(), full.height() - body.bottom()),
                         Qt::AlignHCenter | Qt::AlignTop, footer(page));
    }
    return pages;
}

void exportPdf(const QTextDocument &document, const QString &path, const QString &title)
{
    // Written beside the target and renamed over it when complete: a failure leaves the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("%1 を書き込めません。").arg(QFileInfo(path).fileName()));
    {
        QPdfWriter writer(&file);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("ぱるもん Quillora"));
        writer.setResolution(600);
        setUpPage(writer);
        print(document, writer);
    }
    if (!file.commit())
        throw AppError(QStringLiteral("%1 を書き込めません。").arg(QFileInfo(path).fileName()));
}

} // namespace printing
