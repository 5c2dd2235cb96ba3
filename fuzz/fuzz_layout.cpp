// A document from arbitrary bytes through the whole editing control: loaded as a file (Rich Text
// Format or text), laid out to the end, painted, the caret moved over it, text typed into it,
// saved, loaded and saved again. None of it may crash or hang, and the second save holds the
// text of the first.
#include "platform/base/errors.h"
#include "platform/formats/documentio.h"
#include "platform/text/richedit.h"
#include "scratchfolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (!QCoreApplication::instance()) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Never destroyed: at exit, after Qt's own globals are gone, its destructor would crash.
        new QApplication(*argc, *argv);
    }
    return 0;
}

namespace {

void key(QWidget *w, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QCoreApplication::sendEvent(w, &release);
}

void paint(RichEdit &edit, QImage &image)
{
    image.fill(Qt::white);
    edit.render(&image);
}

// The layout goes on in steps from the event loop; a step is bounded, so is the whole.
void settle(RichEdit &edit)
{
    QDeadlineTimer deadline(20000);
    while (!edit.isLaidOut() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!edit.isLaidOut())
        std::abort(); // a layout that never ends is a hang
}

// All the text of a file, read without the control.
QString fileText(const QString &path)
{
    QTextDocument doc;
    documentio::load(path, doc);
    return doc.toPlainText();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    static QTemporaryDir dir(scratchFolder() + QStringLiteral("/fuzz_layout-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("document"));
    const QString saved = dir.filePath(QStringLiteral("saved"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
            std::abort();
    }

    // The size picks the window's width and word wrap, so a corpus meets both.
    RichEdit edit;
    edit.resize(120 + static_cast<int>(size % 7) * 90, 160);
    edit.setWordWrap(size % 2 == 0);
    try {
        edit.loadFromFile(path);
    } catch (const AppError &) {
        return 0;
    }
    edit.completeLoad();
    settle(edit);

    QImage image(edit.size(), QImage::Format_ARGB32_Premultiplied);
    paint(edit, image);
    QWidget *target = &edit;
    for (const int code : {Qt::Key_End, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Right, Qt::Key_Up, Qt::Key_Home,
                           Qt::Key_PageUp, Qt::Key_Left})
        key(target, code);
    key(target, Qt::Key_End, Qt::ControlModifier);
    paint(edit, image);
    key(target, Qt::Key_Up, Qt::ShiftModifier);
    key(target, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("あx"));
    key(target, Qt::Key_Return);
    key(target, Qt::Key_Home, Qt::ControlModifier);
    key(target, Qt::Key_Delete);
    key(target, Qt::Key_Backspace);
    key(target, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u3000y"));
    settle(edit);
    paint(edit, image);

    // The control may hold a long paragraph in pieces; the file has all of it. What was saved
    // must load and save again to the same text.
    try {
        edit.saveToFile(saved);
    } catch (const AppError &) {
        std::abort(); // a scratch folder in memory takes any save
    }
    RichEdit again;
    again.setPlainTextMode(edit.plainTextMode());
    again.loadFromFile(saved);
    again.completeLoad();
    const QString savedAgain = dir.filePath(QStringLiteral("saved-again"));
    again.saveToFile(savedAgain);
    const QString first = fileText(saved);
    const QString second = fileText(savedAgain);
    if (first != second) {
        std::fprintf(stderr, "saved again:\n%s\n---- saved first:\n%s\n", qPrintable(second), qPrintable(first));
        std::abort();
    }
    return 0;
}
