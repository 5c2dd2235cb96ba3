// The .qls reader on arbitrary bytes. Besides not crashing, what it reads must come back
// unchanged through the writer: the file written from a read record reads back to a record
// that writes the very same file.
#include "settings/settingsfile.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The window's side of the read: the toggles invert their flags, as the main window's do.
class FakeWindow final : public WindowActions {
public:
    explicit FakeWindow(DocumentSettings &s) : m_s(s) {}
    void toggleToolBar() override { m_s.ToolBar3 = !m_s.ToolBar3; }
    void setWordWrap(bool) override {}
    void setBounds(const WindowBounds &b) override { bounds = b; }
    void setBackColor(int) override {}
    void toggleMenuBar() override { m_s.FileMenuOn = !m_s.FileMenuOn; }
    void toggleFrame() override { m_s.WindowWaku = !m_s.WindowWaku; }
    WindowBounds bounds{435, 300, 67, 113};

private:
    DocumentSettings &m_s;
};

QByteArray readAndWrite(const QByteArray &file, DocumentSettings &s)
{
    FakeWindow window(s);
    applySettingsFile(parseSettingsFile(file), s, window);
    return composeSettingsFile(s, window.bounds);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    DocumentSettings s;
    s.resetSaverValues();
    s.CurBackColor = QStringLiteral("16777215");
    const QByteArray first = readAndWrite(input, s);
    const QByteArray second = readAndWrite(first, s);
    if (first != second)
        std::abort();
    return 0;
}
