#include "app/tver.h"

#include "platform/desktop/windowframe.h"
#include "platform/widgets/uifont.h"
#include "ui_tver.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

TVer::TVer(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TVer>())
{
    ui->setupUi(this);
    // A dialog border without system menu or caption buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_frame = new OuterFrame(this);
    m_frame->setFixedSize(true);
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
    // The width is the client's: it is known only with the frame the window manager gives.
    connect(m_frame, &OuterFrame::mapped, this, &TVer::placeBox);
    // Some window managers (fluxbox) publish the frame only after mapping the box.
    connect(m_frame, &OuterFrame::frameChanged, this, &TVer::placeBox);
}

TVer::~TVer() = default;

void TVer::FormShow()
{
    placeBox();
}

void TVer::placeBox()
{
    // 280 pixels of client width; the outer height is the button's bottom plus 28, caption and
    // border included. Centred on the screen. The 28 were a Windows 95 dialog's caption and
    // borders (24) and 4 pixels of the box below the button: under a taller title bar the box
    // keeps those 4 pixels, measured from the frame the window manager gives.
    constexpr int kWindows95Frame = 18 + 3 + 3;
    const QMargins frame = m_frame->frame();
    const int okBottom = ui->OkButton->geometry().bottom() + 1;
    const int height = std::max(okBottom + 28, okBottom + 28 - kWindows95Frame + frame.top() + frame.bottom());
    QRect outer(0, 0, 280 + frame.left() + frame.right(), height);
    // Centred on the screen itself, as the box always was, not on what a panel leaves of it;
    // setBounds keeps it clear of the panel.
    const QScreen *screen = QGuiApplication::primaryScreen();
    outer.moveCenter(screen ? screen->geometry().center() : windowframe::availableArea().center());
    m_frame->setBounds(outer);
}

void TVer::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}
