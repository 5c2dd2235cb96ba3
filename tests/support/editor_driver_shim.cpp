// Preloaded (LD_PRELOAD) into the real editor by the tests that drive it as a user would, in a
// child process of its own (so that it can be killed, signalled and started again). It reads
// one command a line from standard input and reports on standard error, one line each:
//     driver: ready                         the main window is shown
//     driver: shown<TAB>title<TAB>text<TAB>button|button…   a message box (line breaks as \n)
//     driver: state<TAB>n                   the main window's state changed (Qt::WindowStates)
//     driver: text<TAB>…                    answer to `dump`: the document's text (\n between lines)
//     driver: modified<TAB>0|1  driver: title<TAB>…
//     driver: done<TAB>command              after every command
//     driver: modal<TAB>title<TAB>frameless 0|1<TAB>frame l,t,r,b<TAB>width<TAB>height<TAB>lowest button bottom
//                                           answer to `modal`: the modal window shown (a dialog box)
// Commands: `type <text>` (\n in it is Return), `press <button text>` (in the message box shown),
// `trigger <action name>`, `dump`, `modal`, `minimize`, `close`.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include <cstdio>
#include <unistd.h>

namespace {

void report(const QString &line)
{
    const QByteArray bytes = (QStringLiteral("driver: ") + line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

QString escaped(QString text)
{
    return text.replace(QChar::ParagraphSeparator, u'\n')
        .replace(QChar::LineSeparator, u'\n')
        .replace(u'\n', QLatin1String("\\n"));
}

QMainWindow *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *m = qobject_cast<QMainWindow *>(w))
            return m;
    }
    return nullptr;
}

QMessageBox *shownBox()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    }
    return nullptr;
}

class Driver final : public QObject {
public:
    explicit Driver(QObject *parent) : QObject(parent)
    {
        m_notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &Driver::readInput);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && widget->isWindow()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget)) {
                QStringList buttons;
                for (QAbstractButton *b : box->buttons())
                    buttons << b->text();
                report(QStringLiteral("shown\t%1\t%2\t%3")
                           .arg(box->windowTitle(), escaped(box->text()), buttons.join(u'|')));
            } else if (qobject_cast<QMainWindow *>(widget) && !m_ready) {
                m_ready = true;
                report(QStringLiteral("ready"));
            }
        } else if (event->type() == QEvent::WindowStateChange && qobject_cast<QMainWindow *>(widget)) {
            report(QStringLiteral("state\t%1").arg(int(widget->windowState())));
        }
        return false;
    }

private:
    void readInput()
    {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            m_notifier->setEnabled(false);
            return;
        }
        m_pending.append(buffer, n);
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            // Run from the event loop, so a command that opens a modal box does not hold up the
            // commands that answer it.
            QTimer::singleShot(0, this, [this, line] { run(line); });
        }
    }

    void run(const QString &line)
    {
        const qsizetype blank = line.indexOf(u' ');
        const QString command = blank < 0 ? line : line.left(blank);
        const QString argument = blank < 0 ? QString() : line.mid(blank + 1);
        QMainWindow *window = mainWindow();
        auto *edit = window ? window->findChild<QTextEdit *>(QStringLiteral("Memo1")) : nullptr;
        if (command == QLatin1String("type") && edit) {
            const QString text = QString(argument).replace(QLatin1String("\\n"), QLatin1String("\n"));
            for (const QChar c : text) {
                const bool ret = c == u'\n';
                QKeyEvent press(QEvent::KeyPress, ret ? Qt::Key_Return : Qt::Key_unknown, Qt::NoModifier,
                                ret ? QStringLiteral("\r") : QString(c));
                QCoreApplication::sendEvent(edit, &press);
                QKeyEvent release(QEvent::KeyRelease, ret ? Qt::Key_Return : Qt::Key_unknown, Qt::NoModifier,
                                  ret ? QStringLiteral("\r") : QString(c));
                QCoreApplication::sendEvent(edit, &release);
            }
        } else if (command == QLatin1String("press")) {
            if (QMessageBox *box = shownBox()) {
                for (QAbstractButton *b : box->buttons()) {
                    if (b->text() == argument) {
                        report(QStringLiteral("done\t") + line);
                        b->click();
                        return;
                    }
                }
            }
        } else if (command == QLatin1String("trigger") && window) {
            if (auto *action = window->findChild<QAction *>(argument)) {
                report(QStringLiteral("done\t") + line);
                action->trigger();
                return;
            }
        } else if (command == QLatin1String("dump") && edit && window) {
            report(QStringLiteral("text\t") + escaped(edit->document()->toPlainText()));
            report(QStringLiteral("modified\t%1").arg(edit->document()->isModified() ? 1 : 0));
            report(QStringLiteral("title\t") + window->windowTitle());
        } else if (command == QLatin1String("modal")) {
            if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->windowHandle()) {
                const QMargins m = modal->windowHandle()->frameMargins();
                int lowest = 0;
                for (const QPushButton *b : modal->findChildren<QPushButton *>())
                    lowest = std::max(lowest, b->geometry().bottom() + 1);
                report(QStringLiteral("modal\t%1\t%2\t%3,%4,%5,%6\t%7\t%8\t%9")
                           .arg(modal->windowTitle())
                           .arg(modal->windowFlags().testFlag(Qt::FramelessWindowHint) ? 1 : 0)
                           .arg(m.left())
                           .arg(m.top())
                           .arg(m.right())
                           .arg(m.bottom())
                           .arg(modal->width())
                           .arg(modal->height())
                           .arg(lowest));
            }
        } else if (command == QLatin1String("minimize") && window) {
            window->showMinimized();
        } else if (command == QLatin1String("close") && window) {
            report(QStringLiteral("done\t") + line);
            window->close();
            return;
        }
        report(QStringLiteral("done\t") + line);
    }

    QSocketNotifier *m_notifier;
    QByteArray m_pending;
    bool m_ready = false;
};

void installDriver()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new Driver(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installDriver)
