#include "app/tver.h"

#include "platform/desktop/windowframe.h"
#include "platform/widgets/uifont.h"
#include "ui_tver.h"

#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

// Windows 95's dialog caption and border, in pixels.
constexpr int kCaption = 18;
constexpr int kBorder = 3;

// The box's own caption where the toolkit draws the window decorations itself (Wayland): those
// always carry minimise and maximise buttons and leave the caption too little room. Dragging it
// moves the box, as a caption does.
class BoxCaption final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Highlight));
        painter.setPen(palette().color(QPalette::HighlightedText));
        QFont font = painter.font();
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, window()->windowTitle());
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && window()->windowHandle())
            window()->windowHandle()->startSystemMove();
    }
};

} // namespace

TVer::TVer(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TVer>())
{
    ui->setupUi(this);
    // A dialog border without system menu or caption buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->move(child->pos() + QPoint(kBorder, kBorder + kCaption));
        m_caption = new BoxCaption(this);
        m_caption->setGeometry(kBorder, kBorder, 280, kCaption);
        auto *border = new QFrame(this);
        border->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
        border->lower();
        m_border = border;
    }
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
    constexpr int kWindows95Frame = kCaption + kBorder + kBorder;
    // With a caption of its own the box draws the Windows 95 frame inside its window.
    const QMargins frame = m_caption ? QMargins(kBorder, kBorder + kCaption, kBorder, kBorder) : m_frame->frame();
    const int okBottom = ui->OkButton->geometry().bottom() + 1 - (m_caption ? kBorder + kCaption : 0);
    const int height = std::max(okBottom + 28, okBottom + 28 - kWindows95Frame + frame.top() + frame.bottom());
    QRect outer(0, 0, 280 + frame.left() + frame.right(), height);
    // Centred on the screen itself, as the box always was, not on what a panel leaves of it;
    // setBounds keeps it clear of the panel.
    const QScreen *screen = QGuiApplication::primaryScreen();
    outer.moveCenter(screen ? screen->geometry().center() : windowframe::availableArea().center());
    m_frame->setBounds(outer);
    if (m_border)
        m_border->setGeometry(0, 0, outer.width(), outer.height());
}

void TVer::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}
