#include "app/tver.h"

#include "platform/uifont.h"
#include "ui_tver.h"

#include <QGuiApplication>
#include <QScreen>

TVer::TVer(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TVer>())
{
    ui->setupUi(this);
    // A dialog border without system menu or caption buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(pixelFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));
    ui->Image1->setPixmap(QIcon(QStringLiteral(":/icon.ico")).pixmap(32, 32));
    ui->Label1->setFont(pixelFont(QStringLiteral("ＭＳ Ｐ明朝"), 13, true, true));
    ui->Label1->setStyleSheet(QStringLiteral("color: red"));
    ui->Label2->setFont(pixelFont(QStringLiteral("ＭＳ Ｐゴシック"), 16, true, true));
    ui->Label3->setFont(pixelFont(QStringLiteral("ＭＳ Ｐゴシック"), 13, true, true));
    for (QLabel *label : {ui->Label1, ui->Label2, ui->Label3})
        label->adjustSize();
    // The button closes the box with the cancel result, as Escape does.
    connect(ui->OkButton, &QPushButton::clicked, this, &QDialog::reject);
}

TVer::~TVer() = default;

void TVer::FormShow()
{
    // Outer height: the button's bottom plus 28, caption and border included.
    const int outerHeight = ui->OkButton->geometry().bottom() + 1 + 28;
    const int frameExtra = frameGeometry().height() - geometry().height();
    setFixedSize(280, outerHeight - frameExtra);
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

void TVer::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}
