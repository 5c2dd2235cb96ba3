// Loads arbitrary bytes as a picture file of each supported kind, as the slide show does with a
// file the user chose: a failure must be an AppError, never a crash.
#include "platform/base/errors.h"
#include "platform/graphics/picture.h"
#include "scratchfolder.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!QGuiApplication::instance()) {
        static int argc = 1;
        static char name[] = "fuzz_picture";
        static char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
    static QTemporaryDir dir(scratchFolder() + QStringLiteral("/fuzz_picture-XXXXXX"));
    if (!dir.isValid())
        return 0;
    for (const char *ext : {".bmp", ".ico", ".emf", ".wmf"}) {
        const QString path = dir.filePath(QStringLiteral("input") + QLatin1String(ext));
        if (FILE *f = std::fopen(path.toLocal8Bit().constData(), "wb")) {
            std::fwrite(data, 1, size, f);
            std::fclose(f);
        }
        try {
            const Picture picture = loadPicture(path);
            picture.transparentImage();
            picture.opaqueImage();
        } catch (const AppError &) {
        }
    }
    return 0;
}
