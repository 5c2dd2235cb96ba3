#pragma once

#include <QImage>
#include <QString>

// A loaded picture as a picture control holds it.
struct Picture {
    enum class Kind { Bitmap, Icon, Metafile };
    Kind kind = Kind::Bitmap;
    QImage image; // ARGB32_Premultiplied; a metafile's unpainted background is transparent

    // The image as drawn with transparency on: every pixel of a bitmap's lower-left pixel colour
    // becomes transparent, an icon keeps its own mask, a metafile its unpainted background.
    QImage transparentImage() const;
    // The image as drawn opaque: a bitmap or icon as it is. A metafile is played over what lies
    // behind it whether or not the control is transparent, so its background stays transparent.
    QImage opaqueImage() const;
};

// Loads a picture file by its extension, case-insensitive: ".bmp" and ".ico" through Qt's image
// readers, ".emf" and ".wmf" through the metafile renderer. Any other extension, a missing or
// unreadable file and damaged content raise AppError with a message naming the file.
// A bitmap whose pixel data is shorter than its header says is damaged; one that would take more
// memory than a picture may is refused as too large.
Picture loadPicture(const QString &path);

// What a picture chooser shows of a file: the picture as loadPicture reads it (metafiles through
// our renderer), shrunk to fit box; null when it cannot be loaded.
QImage picturePreview(const QString &path, QSize box);
