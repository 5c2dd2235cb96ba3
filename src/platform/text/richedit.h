#pragma once

#include <QColor>
#include <QString>
#include <QTextEdit>

#include "platform/encoding/codec.h"
#include "platform/formats/documentio.h"
#include "platform/text/piecenavigation.h"
#include "platform/text/textproperties.h"

#include <QBasicTimer>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTextCursor>
#include <QTextFormat>

class QInputMethodEvent;
class QKeyEvent;
class TextFlowLayout;

// The character format of a selection as one value: face, whole points, style set, colour,
// character set and pitch. Style bits: bold 1, italic 2, underline 4, strikeout 8.
struct TextAttributes {
    enum Style { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
    enum Pitch { DefaultPitch = 0, VariablePitch = 1, FixedPitch = 2 };
    static constexpr int ShiftJisCharset = 128;

    QString name;
    int size = 0;
    int style = 0;
    QColor color;
    int charset = ShiftJisCharset;
    int pitch = DefaultPitch;

    bool operator==(const TextAttributes &) const = default;
};

// The rich-text control: a QTextEdit with what the editor needs of a rich edit control:
// selection attributes through one accessor, a default character format, the modified flag,
// a plain-text mode for writing, word wrap, background colour, and load and save.
class RichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit RichEdit(QWidget *parent = nullptr);

    // Character set and pitch have no place of their own in a QTextCharFormat; they are kept in
    // these properties (absent: Shift-JIS, default pitch) so that load and save can carry them.
    static constexpr int CharsetProperty = textproperty::Charset;
    static constexpr int PitchProperty = textproperty::Pitch;

    // The format of the selection, as its first character has it (a selection of mixed format
    // reports that one character), or for an empty selection the format that typed text takes.
    TextAttributes selAttributes() const;
    // A character format as the attributes it shows, unset properties taken from the control.
    TextAttributes attributesOf(const QTextCharFormat &format) const;
    // Write to the selection, or with an empty selection to the format of the text typed next.
    // Each write that changes the text is one undo step; a write that changes nothing leaves none.
    // An empty face name and a size below 1 leave face and size as they are.
    void setSelAttributes(const TextAttributes &attributes);
    void setSelStyle(int style);
    // Face and size (as setSelAttributes), of the style bits only those in `written`, and a valid
    // colour, in one write: the rest of each character's format stays as it was.
    void setSelFont(const QString &name, int points, int style, int written, const QColor &color = {});
    void setSelSize(int points);
    void setSelName(const QString &name);
    void setSelColor(const QColor &color);

    // The format of the control's base font, which text typed into the empty document takes.
    // A size below 1 leaves the size as it is.
    void setDefaultAttributes(const QColor &color, const QString &name, int points);

    bool modified() const;
    void setModified(bool modified);

    bool plainTextMode() const { return m_plainTextMode; }
    void setPlainTextMode(bool on) { m_plainTextMode = on; }

    bool wordWrap() const;
    void setWordWrap(bool on);

    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);
    // The colour text without a colour of its own ("automatic" in Rich Text Format) is drawn in:
    // black on a light background, white on a dark one, whatever the desktop's theme.
    QColor automaticTextColor() const;

    // Whether an input method is composing text in the control (shown, not yet in the document).
    bool composing() const { return !composition().isEmpty(); }
    // Puts an open composition into the document as it stands, so that an edit made now finds the
    // text where it is drawn. The input method is asked first, so it forgets the composition too.
    void commitComposition();

    // Reads a file: Rich Text Format, or plain text when it is not. Raises AppError. Returns
    // whether the file was plain text.
    bool loadFromFile(const QString &path);
    // Reads a file as plain text in the charset the user chose, which it is saved in from then
    // on. Raises AppError.
    void loadFromFileAs(const QString &path, codec::TextEncoding::Charset charset);
    // Writes Rich Text Format, or plain text in plain-text mode. Raises AppError.
    void saveToFile(const QString &path);
    // A large text file is shown before all of it is in the document: its remaining lines are
    // added right after the first screen is painted, in parts with the window answering between
    // them (input waits until the last part is in), and before any input, save or paste is
    // taken. This adds them now; nothing when none are waiting.
    void completeLoad();

    // The encoding plain text is saved in: the one the text file was read in (a document read
    // from RTF or never read: that of a new text file). A save that had to fall back to another
    // encoding keeps that one from then on.
    codec::TextEncoding textEncoding() const { return m_textEncoding; }
    void setTextEncoding(const codec::TextEncoding &encoding) { m_textEncoding = encoding; }
    // The characters of the document, as plain text, that its text encoding cannot hold.
    QString charactersNotHeld();
    // Whether the document holds formatting plain text loses: a style, colour, face or size of
    // its own on some text, a picture or a table.
    bool hasFormatting() const;

    // The document is laid out in steps after a load or a change to much of it; true once every
    // paragraph is, and layoutSettled() is emitted then.
    bool isLaidOut() const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // Every key pressed in the control, lone modifiers included, before the control handles it.
    void keyDown(QKeyEvent *event);
    // Every key the input method took: a composition begun, changed, committed or cancelled.
    // Those keys never arrive as key presses.
    void inputMethodKey();
    // Files dropped on the control from a file manager, as local paths: they are documents to
    // open, not text to insert.
    void filesDropped(const QStringList &paths);
    void layoutSettled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool event(QEvent *event) override;

    // Within this process a copy keeps every attribute (character set and pitch included);
    // other applications get the usual HTML and plain text.
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private slots:
    void showRect(const QRectF &rect);
    void controlUpdated();

private:
    void mergeSelFormat(const QTextCharFormat &format);
    // The composition as the control shows it, empty when none.
    QString composition() const;
    void adoptDocument(QTextDocument *document);
    void hookControl();
    void updateViewport();
    void applyAutomaticTextColor();
    void giveTypedTextTheShownColor();
    void keepStill(const QPointF &topLeft);
    bool inPieces(int position) const;
    bool pieceKey(QKeyEvent *event);
    void moveTo(int position, QTextCursor::MoveMode mode);
    void offerSelection();
    void continueLoad();

    bool m_plainTextMode = false;
    // Runs without a colour are drawn in the automatic colour (a Rich Text Format document was
    // read), not in the default colour that typed text takes.
    bool m_automaticTextColor = false;
    bool m_committingComposition = false;
    // What commitComposition() committed, which an input method may commit again shortly after.
    QString m_committedComposition;
    QDeadlineTimer m_committedCompositionEchoes;
    codec::TextEncoding m_textEncoding = codec::kNewTextEncoding;
    documentio::PendingText m_pendingText; // the lines of a text file not yet in the document
    bool m_loadingInParts = false;
    QPointer<TextFlowLayout> m_layout;
    bool m_keepingStill = false;
    bool m_lazySelection = false; // the primary selection is being offered: made when asked
    bool m_selectionInPieces = false;
    int m_preeditCursor = 0; // the caret's place in a composition under way
    PieceNavigation m_navigation;
    QBasicTimer m_tripleClick;
    QPoint m_tripleClickAt;
};
