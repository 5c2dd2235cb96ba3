// Preloaded (LD_PRELOAD) into the real editor by the start-up tests: the editor then runs on what
// says it is Qt 6.0.0, and every window it shows is reported on standard error as one line
//     shim: shown<TAB>class<TAB>title<TAB>message text (line breaks as \n)<TAB>message icon
// A message box is answered with its first button, as a user would; any other window ends the
// event loop, so a test of a refusal that did not happen ends at once instead of by time-out.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdio>

extern "C" const char *qVersion() noexcept
{
    return "6.0.0";
}

namespace {

class WindowAnswerer final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            answer(static_cast<QWidget *>(watched));
        return false;
    }

private:
    static void answer(QWidget *window)
    {
        auto *box = qobject_cast<QMessageBox *>(window);
        const QString text = box ? box->text().replace(u'\n', QLatin1String("\\n")) : QString();
        const QString line = QStringLiteral("shim: shown\t%1\t%2\t%3\t%4\n")
                                 .arg(QString::fromLatin1(window->metaObject()->className()), window->windowTitle(),
                                      text, box ? QString::number(int(box->icon())) : QString());
        const QByteArray bytes = line.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
        if (box) {
            QTimer::singleShot(0, box, [box] {
                const QList<QAbstractButton *> buttons = box->buttons();
                if (buttons.isEmpty())
                    box->reject();
                else
                    buttons.first()->click();
            });
        } else {
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        }
    }
};

void installAnswerer()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new WindowAnswerer(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installAnswerer)
