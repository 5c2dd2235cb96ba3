/*
 * Works directly on the private structures behind a QTextDocument: its fragment map, block map and
 * the text engine inside a block's layout. Reading text walks the fragments, so no cursor or
 * layout takes part. The other functions manage what a block's QTextLayout holds, from filling its
 * engine with bare text to deleting the layout whole. The check and the deletion look in the block
 * map, because QTextBlock::layout() would create the object in question.
 */
#include "platform/text/textinternals.h"

#include <QTextBlock>
#include <QTextDocument>

#include <QtGui/private/qtextdocument_p.h>
#include <QtGui/private/qtextengine_p.h>
#include <QtGui/private/qtextformat_p.h>

namespace textinternals {

QString text(const QTextDocument *document, int from, int to, QList<QTextLayout::FormatRange> *formats)
{
    QString out;
    if (to <= from)
        return out;
    const QTextDocumentPrivate *priv = QTextDocumentPrivate::get(document);
    const QString buffer = priv->buffer();
    const QTextFormatCollection *collection = priv->formatCollection();
    out.reserve(to - from);
    int lastFormat = -1;
    // The first fragment may begin before from and the last may run past to, so both ends are
    // clipped. With from 5, to 8 and a fragment at 3 of length 10, three characters are taken,
    // starting two into the fragment.
    for (auto it = priv->find(from); !it.atEnd() && it.position() < to; ++it) {
        const QTextFragmentData *fragment = it.value();
        const int start = qMax(from, int(it.position()));
        const int end = qMin(to, int(it.position() + fragment->size_array[0]));
        if (end <= start)
            continue;
        if (formats) {
            // Neighbouring fragments of one format extend a single range. The initial -1 matches
            // no format index, so last() is only reached once this call has appended a range.
            if (fragment->format == lastFormat) {
                formats->last().length += end - start;
            } else {
                lastFormat = fragment->format;
                QTextLayout::FormatRange range;
                range.start = int(out.size());
                range.length = end - start;
                range.format = collection->charFormat(fragment->format);
                formats->append(range);
            }
        }
        out.append(QStringView(buffer).mid(fragment->stringPosition + (start - it.position()), end - start));
    }
    return out;
}

void keepUnlaid(const QTextBlock &block, const QString &text)
{
    if (!block.isValid())
        return;
    // What QTextEngine::validate() does, with the text at hand instead of gathered again from
    // every fragment of the paragraph.
    const QTextLayout *layout = block.layout();
    QTextEngine *engine = layout->engine();
    if (engine->layoutData)
        return;
    engine->layoutData = new QTextEngine::LayoutData();
    engine->layoutData->string = text;
    // The engine's string includes the composition, which the document's own text does not.
    if (layout->preeditAreaPosition() != -1)
        engine->layoutData->string.insert(layout->preeditAreaPosition(), layout->preeditAreaText());
}

void dropGlyphs(const QTextBlock &block)
{
    if (block.isValid())
        block.layout()->engine()->freeMemory();
}

namespace {
const QTextBlockData *blockData(const QTextBlock &block)
{
    return QTextDocumentPrivate::get(block.document())->blockMap().fragment(block.fragmentIndex());
}
} // namespace

bool hasLayout(const QTextBlock &block)
{
    return block.isValid() && blockData(block)->layout != nullptr;
}

bool dropLayout(const QTextBlock &block)
{
    if (!block.isValid())
        return false;
    const QTextBlockData *data = blockData(block);
    // The composition's text lives only in the layout and would be lost with it.
    if (data->layout && !data->layout->preeditAreaText().isEmpty())
        return false;
    delete data->layout;
    // Cleared so that the next QTextBlock::layout() makes a new layout instead of returning the
    // deleted one.
    data->layout = nullptr;
    return true;
}

} // namespace textinternals
