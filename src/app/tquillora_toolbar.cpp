// The formatting toolbar and the edit commands of the main window.
#include "app/tquillora.h"

#include "document/formatting.h"
#include "platform/base/numbers.h"
#include "platform/desktop/appwindow.h"
#include "platform/desktop/dialogservice.h"
#include "platform/desktop/fonts.h"
#include "platform/text/richedit.h"
#include "platform/widgets/numberfield.h"
#include "platform/widgets/updown.h"
#include "ui_tquillora.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextCursor>
#include <QToolButton>

namespace {
// The font list's rows are 12 pixels high.
class FixedRowHeightDelegate final : public QStyledItemDelegate {
public:
    FixedRowHeightDelegate(int height, QObject *parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    int m_height;
};

// A button glyph is drawn without the colour of its lower-left pixel, so that the button's face,
// raised or down, shows around the motif. The glyphs are drawn in black for the grey faces of
// Windows; on the dark face of a dark theme their black is drawn in the theme's button text.
QIcon glyphIcon(const QString &path, const QPalette &palette)
{
    QImage image(path);
    if (image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = image.pixel(0, image.height() - 1);
    const bool darkFace = qGray(palette.color(QPalette::Button).rgb()) < 128;
    const QRgb ink = palette.color(QPalette::ButtonText).rgb() | 0xFF000000u;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == key)
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
            else if (darkFace && qGray(image.pixel(x, y)) < 64)
                image.setPixel(x, y, ink);
        }
    }
    return QIcon(QPixmap::fromImage(image));
}
} // namespace

void TQuillora::connectToolbar()
{
    FontName->setItemDelegate(new FixedRowHeightDelegate(12, FontName));
    UpDown1->setAssociate(FontSize);
    UpDown1->setRange(formatting::kMinFontSize, formatting::kMaxFontSize);
    UpDown1->setPosition(10);
    numberfield::acceptFullWidthDigits(FontSize);

    const struct {
        QToolButton *button;
        const char *glyph;
        void (TQuillora::*handler)();
    } buttons[] = {
        {BoldButton, ":/glyphs/bold.bmp", &TQuillora::BoldButtonClick},
        {ItalicButton, ":/glyphs/italic.bmp", &TQuillora::ItalicButtonClick},
        {UnderlineButton, ":/glyphs/underline.bmp", &TQuillora::UnderlineButtonClick},
        {MColorButtonClick, ":/glyphs/color.bmp", &TQuillora::MColorButtonClickClick},
    };
    for (const auto &b : buttons) {
        b.button->setIcon(glyphIcon(QString::fromLatin1(b.glyph), b.button->palette()));
        // Like speed buttons, they never take the focus from the editor.
        b.button->setFocusPolicy(Qt::NoFocus);
        connect(b.button, &QToolButton::clicked, this,
                [this, handler = b.handler] { runHandler([this, handler] { (this->*handler)(); }); });
    }

    // Typing, the arrows and settings by the program all change the text, and each change runs it.
    connect(FontSize, &QLineEdit::textChanged, this, [this] { runHandler([this] { FontSizeChange(); }); });
    // A pick from the list, or typing into the box; the program's own settings of the text do not.
    connect(FontName, &QComboBox::activated, this, [this] { runHandler([this] { FontNameChange(); }); });
    connect(FontName->lineEdit(), &QLineEdit::textEdited, this, [this] { runHandler([this] { FontNameChange(); }); });

    // A caret move with the mouse or the keys reports both signals; show each selection once.
    auto selectionChange = [this] {
        const QTextCursor cursor = Memo1->textCursor();
        const std::array<int, 3> now{cursor.anchor(), cursor.position(), Memo1->document()->revision()};
        if (now == m_lastSyncedSelection)
            return;
        m_lastSyncedSelection = now;
        runHandler([this] { Memo1SelectionChange(); });
    };
    connect(Memo1, &QTextEdit::cursorPositionChanged, this, selectionChange);
    connect(Memo1, &QTextEdit::selectionChanged, this, selectionChange);

    // The edit shortcuts stay with the window while the menu bar is hidden.
    addActions({ui->Undo1, ui->Cut1, ui->Copy1, ui->Paste1});
}

void TQuillora::FillFontList()
{
    // The list starts unselected, showing the box's own text, as before it was filled.
    const QString text = FontName->currentText();
    FontName->addItems(formatting::sortedFaceNames(fonts::installedFaceNames()));
    // The opened list is as wide as its longest name: cut in the middle, two faces look alike.
    FontName->view()->setMinimumWidth(FontName->view()->sizeHintForColumn(0)
                                      + FontName->view()->verticalScrollBar()->sizeHint().width());
    FontName->setCurrentIndex(-1);
    FontName->setEditText(text);
}

void TQuillora::Memo1SelectionChange()
{
    SyncingToolbar = true;
    const auto done = qScopeGuard([this] { SyncingToolbar = false; });
    const TextAttributes a = Memo1->selAttributes();
    BoldButton->setChecked(a.style & TextAttributes::Bold);
    ItalicButton->setChecked(a.style & TextAttributes::Italic);
    UnderlineButton->setChecked(a.style & TextAttributes::Underline);
    FontSize->setText(QString::number(a.size)); // runs FontSizeChange, which stands aside
    // The list, when opened, shows the face's own entry (none when the face is not installed).
    FontName->setCurrentIndex(FontName->findText(a.name));
    FontName->setEditText(a.name);
}

void TQuillora::BoldButtonClick()
{
    if (SyncingToolbar)
        return;
    Memo1->setSelStyle(formatting::withStyleMember(Memo1->selAttributes().style, TextAttributes::Bold,
                                                   BoldButton->isChecked()));
}

void TQuillora::ItalicButtonClick()
{
    if (SyncingToolbar)
        return;
    Memo1->setSelStyle(formatting::withStyleMember(Memo1->selAttributes().style, TextAttributes::Italic,
                                                   ItalicButton->isChecked()));
}

void TQuillora::UnderlineButtonClick()
{
    if (SyncingToolbar)
        return;
    Memo1->setSelStyle(formatting::withStyleMember(Memo1->selAttributes().style, TextAttributes::Underline,
                                                   UnderlineButton->isChecked()));
}

void TQuillora::MColorButtonClickClick()
{
    if (SyncingToolbar)
        return;
    if (const std::optional<QColor> chosen = dialogs().chooseColor(this, m_lastTextColor)) {
        m_lastTextColor = *chosen;
        Memo1->setSelColor(*chosen);
    }
}

void TQuillora::FontSizeChange()
{
    if (SyncingToolbar)
        return;
    const formatting::SizeRequest request = formatting::readSizeBox(FontSize->text());
    if (request.kind == formatting::SizeRequest::Kind::Ignore)
        return;
    if (request.kind == formatting::SizeRequest::Kind::OutOfRange) {
        dialogs().message(this, QStringLiteral("1から1638の間のサイズにしてください."),
                          ApplicationWindow::instance().title(), MessageButtons::Ok, MessageIcon::None);
        // Runs this handler again at once, which applies the limit; applying it here too changes nothing.
        FontSize->setText(QString::number(request.size));
    }
    Memo1->setSelSize(numbers::leadingNumber(FontSize->text()));
}

int TQuillora::selectedFontEntry() const
{
    // Typing into the box leaves no entry selected, though the list remembers its last pick.
    const int index = FontName->currentIndex();
    return index >= 0 && FontName->itemText(index) == FontName->currentText() ? index : -1;
}

void TQuillora::FontNameChange()
{
    const auto focusBack = qScopeGuard([this] { Memo1->setFocus(); });
    if (SyncingToolbar)
        return;
    const int index = selectedFontEntry();
    Memo1->setSelName(index >= 0 ? FontName->itemText(index) : QString());
}

void TQuillora::K7Click()
{
    const auto focusBack = qScopeGuard([this] { Memo1->setFocus(); });
    TextAttributes a = Memo1->selAttributes();
    FontChoice initial;
    initial.family = a.name;
    initial.pointSize = a.size;
    initial.bold = a.style & TextAttributes::Bold;
    initial.italic = a.style & TextAttributes::Italic;
    initial.underline = a.style & TextAttributes::Underline;
    initial.strikeOut = a.style & TextAttributes::StrikeOut;
    initial.color = a.color;
    const std::optional<FontChoice> chosen = dialogs().chooseFont(this, initial);
    if (!chosen)
        return;
    // The dialog shows the format of the selection's first character. Only what it offers and the
    // user changed is written, so that a word in another colour or style within the selection
    // keeps it; face and size are what the dialog shows and are always written.
    const int style = (chosen->bold ? TextAttributes::Bold : 0) | (chosen->italic ? TextAttributes::Italic : 0)
                      | (chosen->underline ? TextAttributes::Underline : 0)
                      | (chosen->strikeOut ? TextAttributes::StrikeOut : 0);
    const QColor changedColor = chosen->color != initial.color ? chosen->color : QColor();
    Memo1->setSelFont(chosen->family, chosen->pointSize, style, style ^ a.style, changedColor);
}

void TQuillora::Undo1Click()
{
    if (!Memo1)
        return;
    // An open composition would stay drawn where the undone text was.
    Memo1->commitComposition();
    Memo1->undo();
}

void TQuillora::Cut1Click()
{
    Memo1->commitComposition();
    Memo1->cut();
}

void TQuillora::Copy1Click()
{
    Memo1->copy();
}

void TQuillora::Paste1Click()
{
    Memo1->commitComposition();
    Memo1->paste();
}
