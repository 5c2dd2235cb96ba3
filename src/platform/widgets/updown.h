#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// Up-down arrows bound to an edit: each click reads the edit's number, steps it within the range
// (no wrap-around) and writes it back into the edit, which runs the edit's change handling.
class UpDown final : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget *parent = nullptr);

    void setAssociate(QLineEdit *edit);
    void setRange(int minimum, int maximum);
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    int position() const { return m_position; }
    // Shows the number in the edit as given; only the arrows keep within the range.
    void setPosition(int position);

    void stepUp() { step(+1); }
    void stepDown() { step(-1); }

private:
    void step(int delta);

    QLineEdit *m_edit = nullptr;
    QToolButton *m_up;
    QToolButton *m_down;
    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
};
