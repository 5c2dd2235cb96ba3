// Plays arbitrary bytes as a metafile, at its natural size and at a requested one; the header
// picks the EMF or the WMF reader.
#include "platform/graphics/metafile/metafile.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!QGuiApplication::instance()) {
        // Text needs fonts, and fonts need the GUI application (libFuzzer builds have no main()).
        static int argc = 1;
        static char name[] = "fuzz_metafile";
        static char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    bool ok = false;
    const QImage image = renderMetafile(bytes, &ok);
    // A picture that plays has a size; one that does not has none.
    if (ok != !image.isNull() || ok != metafileNaturalSize(bytes).isValid())
        __builtin_trap();
    renderMetafile(bytes, &ok, QSize(61, 37));
    return 0;
}
