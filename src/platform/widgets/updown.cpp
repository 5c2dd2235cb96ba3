/*
 * Steps an integer with two stacked arrow buttons and shows it in an optional line edit. A click
 * reads the edit first, so a number typed there is the starting point, and the result goes back
 * through setPosition() to both the member and the edit.
 */
#include "platform/widgets/updown.h"

#include "platform/base/numbers.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

UpDown::UpDown(QWidget *parent) : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton *button : {m_up, m_down}) {
        button->setArrowType(button == m_up ? Qt::UpArrow : Qt::DownArrow);
        button->setAutoRepeat(true);
        // Clicking an arrow leaves the keyboard focus where it was, such as in the edit.
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setIconSize(QSize(5, 5));
        layout->addWidget(button);
    }
    m_up->setObjectName(QStringLiteral("up"));
    m_down->setObjectName(QStringLiteral("down"));
    connect(m_up, &QToolButton::clicked, this, [this] { step(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
}

void UpDown::setAssociate(QLineEdit *edit)
{
    m_edit = edit;
}

void UpDown::setRange(int minimum, int maximum)
{
    m_min = minimum;
    m_max = maximum;
}

// Stores the value unclamped; the range applies only in step().
void UpDown::setPosition(int position)
{
    m_position = position;
    if (m_edit)
        m_edit->setText(QString::number(position));
}

void UpDown::step(int delta)
{
    int current = m_position;
    if (m_edit) {
        bool ok = false;
        const int typed = m_edit->text().trimmed().toInt(&ok);
        if (ok)
            current = typed;
    }
    // Added in 64 bits, so a step from the largest int cannot overflow before clamping. In a range
    // of 0 to 10, a typed 25 stepped up gives 26, then 10.
    const long long next = std::clamp<long long>(static_cast<long long>(current) + delta, m_min, m_max);
    setPosition(static_cast<int>(next));
}
