// Reads arbitrary bytes as Rich Text Format, writes the document back and reads that again:
// neither step may crash, hang or fail on what the other produced.
#include "platform/formats/rtf/reader.h"
#include "platform/formats/rtf/writer.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

// libFuzzer's own main has no application object; documents need one for their fonts.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (!QCoreApplication::instance()) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(*argc, *argv);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                     static_cast<qsizetype>(size));
    QTextDocument doc;
    if (!rtf::read(input, doc))
        return 0;
    const QByteArray written = rtf::write(doc);
    QTextDocument again;
    if (!rtf::read(written, again))
        std::abort();
    // Everything read is written: the text survives the trip.
    if (again.toRawText() != doc.toRawText())
        std::abort();
    return 0;
}
