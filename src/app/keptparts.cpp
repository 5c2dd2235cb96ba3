/*
 * Asks before a save that would drop parts of the file which this program cannot write, and turns
 * the answer into a choice for the caller; the saving itself is left to the caller.
 */
#include "app/keptparts.h"

#include "platform/base/textutil.h"
#include "platform/desktop/dialogservice.h"
#include "platform/formats/rtf/keptgroups.h"

#include <QString>
#include <QTextDocument>

LosingPartsChoice askBeforeLosingParts(DialogService &dialogs, QWidget *owner, const QTextDocument &doc,
                                       const QString &fileName)
{
    const QStringList lost = rtf::kept::documentParts(doc).lost;
    // With nothing to lose, the save goes ahead without a question.
    if (lost.isEmpty())
        return LosingPartsChoice::Save;
    const QString text = QStringLiteral("%1 には、この文書で保存できない部分（%2）があります。\n"
                                        "上書き保存すると、それらは失われます。\n\n"
                                        "別の名前で保存しますか？\n"
                                        "（「いいえ」でこのまま上書き保存します）")
                             .arg(textutil::fileNamePart(fileName), lost.join(QStringLiteral("、")));
    // Yes means another name and No means overwrite, as the message text says. Any other answer
    // cancels, so dismissing the question does not overwrite the file.
    switch (dialogs.message(owner, text, QStringLiteral("ぱるもんQuillorra"), MessageButtons::YesNoCancel,
                            MessageIcon::Warning)) {
    case MessageAnswer::Yes: return LosingPartsChoice::SaveAs;
    case MessageAnswer::No: return LosingPartsChoice::Save;
    default: return LosingPartsChoice::Cancel;
    }
}
