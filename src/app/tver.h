#pragma once

#include <QDialog>

#include <memory>

class OuterFrame;

namespace Ui {
class TVer;
}

// The About box.
class TVer final : public QDialog {
    Q_OBJECT
public:
    explicit TVer(QWidget *parent = nullptr);
    ~TVer() override;

    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void placeBox();

    std::unique_ptr<Ui::TVer> ui;
    OuterFrame *m_frame = nullptr;
    QWidget *m_caption = nullptr; // where the box draws its own caption
    QWidget *m_border = nullptr;
};
