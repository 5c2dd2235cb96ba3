// Text files keep their kind and encoding: what Save asks before it would lose formatting or
// change the encoding, and reopening a file in the encoding the user names.
#include "app/tquillora.h"

#include "platform/base/errors.h"
#include "platform/desktop/dialogservice.h"
#include "platform/text/richedit.h"
#include "ui_tquillora.h"

#include <QAction>
#include <QMenu>

namespace {
const QString kCaption = QStringLiteral("ぱるもん Quillora");
// How many of the characters an encoding cannot hold the question names.
constexpr int kNamedCharacters = 20;
} // namespace

void TQuillora::addReopenMenu()
{
    // After the File menu's own items, which stay as they are.
    QMenu *reopen = new QMenu(QStringLiteral("文字コードを指定して開き直す"), this);
    reopen->setObjectName(QStringLiteral("ReopenAs1"));
    using E = codec::TextEncoding;
    const struct {
        const char *name;
        E::Charset charset;
    } items[] = {
        {"ReopenSjis1", E::Cp932},    {"ReopenEuc1", E::EucJp},     {"ReopenUtf81", E::Utf8},
        {"ReopenUtf161", E::Utf16Le}, {"ReopenJis1", E::Iso2022Jp},
    };
    for (const auto &item : items) {
        const QString text = item.charset == E::Utf16Le ? QStringLiteral("UTF-16") : codec::encodingName(item.charset);
        QAction *a = reopen->addAction(text);
        a->setObjectName(QLatin1String(item.name));
        const E::Charset charset = item.charset;
        connect(a, &QAction::triggered, this,
                [this, charset] { runHandler([this, charset] { ReopenAsClick(charset); }); });
    }
    ui->File1->addSeparator();
    ui->File1->addMenu(reopen);
    connect(ui->File1, &QMenu::aboutToShow, reopen,
            [this, reopen] { reopen->setEnabled(CurFileName != QStringLiteral("無題")); });
}

void TQuillora::ReopenAsClick(codec::TextEncoding::Charset charset)
{
    if (CurFileName == QStringLiteral("無題"))
        return;
    TimerPause pause(*this);
    AskSaveChanges();
    Memo1->loadFromFileAs(CurFileName, charset);
    Memo1->setPlainTextMode(true);
    Memo1->setModified(false);
    // The chosen encoding is the file's from now on.
    m_textFileEncoding = true;
    m_formattingLossAccepted = false;
}

bool TQuillora::confirmPlainTextSave()
{
    if (!Memo1->plainTextMode())
        return true;
    if (!m_formattingLossAccepted && Memo1->hasFormatting()) {
        const MessageAnswer answer = dialogs().message(
            this,
            QStringLiteral(
                "この文書の書式 (文字の飾り、色、書体、大きさ、図、表) はテキストファイルには保存されません。"
                "書式を捨ててテキストのまま保存しますか?\n"
                "「いいえ」を選ぶと、リッチテキスト形式で名前を付けて保存します。"),
            kCaption, MessageButtons::YesNoCancel, MessageIcon::Warning);
        if (answer == MessageAnswer::Cancel)
            throw SilentAbort();
        if (answer == MessageAnswer::No) {
            // Save As offers the same name as Rich Text Format.
            const int dot = CurFileName.lastIndexOf(u'.');
            const int slash = CurFileName.lastIndexOf(u'/');
            DefFileName = (dot > slash ? CurFileName.left(dot) : CurFileName) + QStringLiteral(".rtf");
            SaveAs1Click();
            return false;
        }
        m_formattingLossAccepted = true;
    }
    if (!m_textFileEncoding)
        return true; // a new text file takes UTF-8 by itself when CP932 cannot hold it
    const codec::TextEncoding encoding = Memo1->textEncoding();
    const QString missing = Memo1->charactersNotHeld();
    if (missing.isEmpty())
        return true;
    QStringList named;
    for (qsizetype i = 0; i < missing.size() && named.size() < kNamedCharacters;) {
        const qsizetype n = missing.at(i).isHighSurrogate() && i + 1 < missing.size() ? 2 : 1;
        named.append(missing.mid(i, n));
        i += n;
    }
    const QString text = QStringLiteral("この文書には %1 で保存できない文字があります。UTF-8 で保存しますか?")
                             .arg(codec::encodingName(encoding.charset))
                         + QStringLiteral("\n\n") + named.join(u' ')
                         + (named.size() < missing.size() ? QStringLiteral(" …") : QString());
    const MessageAnswer answer = dialogs().message(this, text, kCaption, MessageButtons::YesNo, MessageIcon::Question);
    if (answer != MessageAnswer::Yes)
        throw SilentAbort();
    codec::TextEncoding utf8 = codec::kFallbackEncoding;
    utf8.lineEnd = encoding.lineEnd;
    Memo1->setTextEncoding(utf8);
    return true;
}
