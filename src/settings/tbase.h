#pragma once

#include "settings/settingsdialog.h"
#include <QColor>

#include <functional>
#include <memory>

class DocumentWindow;

namespace Ui {
class TBase;
}

// The startup settings dialog: the background colour, text colour, face and size that new
// documents start with. It starts from the startup settings the running instance read at its
// start and, confirmed, stores its four values for the next instance; the running window does
// not change. Both buttons close it with the cancel result, and Escape confirms, as "確 認" is
// the first cancel button.
class TBase final : public SettingsDialog {
    Q_OBJECT
public:
    // Writes one string value of the startup key "Software\pimko\Quillora\std", creating the key
    // when it is missing. Raises AppError when the store cannot be written.
    using ValueWriter = std::function<void(const QString &name, const QString &value)>;

    TBase(DocumentWindow &window, ValueWriter writeValue, QWidget *parent = nullptr);
    ~TBase() override;

    void FormCreate();
    void FormShow();
    void FontNameChange();
    void FontSizeChange();
    void MojiColorClick();
    void BackColorClick();
    void OkButtonClick();

    QColor textColor() const;
    QColor backgroundColor() const;

protected:
    void formShown() override { FormShow(); }
    void formConfirmed() override { OkButtonClick(); }

private:
    bool pickColor(QColor &picked);
    void setTextColor(const QColor &color);
    void setBackgroundColor(const QColor &color);

    std::unique_ptr<Ui::TBase> ui;
    ValueWriter m_writeValue;
    // The colour the colour dialog opens on: black, then the last colour confirmed in it.
    QColor m_dialogColor = Qt::black;
    // The face list's selected entry: set by a pick from the list, gone when the user types.
    int m_selectedFace = -1;
};
