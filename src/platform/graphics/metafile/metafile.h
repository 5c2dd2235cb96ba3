#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Windows metafiles, played by our own renderer onto a QPainter: the 16-bit Windows metafile
// (.wmf, with or without the placeable header) and the enhanced metafile (.emf). Damaged or hostile
// data cannot make it read outside the data, allocate without bound or run without end: records
// are checked against the data, object tables, saved states, bitmaps and the picture size are
// bounded, and drawing stops once a work budget proportional to the picture's area is spent.

enum class MetafileFormat { None, Wmf, PlaceableWmf, Emf };

// The largest width and height a played metafile gets; larger pictures are scaled down to fit.
inline constexpr int kMaxMetafileSide = 4096;

// The format told by the data's header, or None.
MetafileFormat metafileFormat(const QByteArray &data);

// The size the picture has at 96 dots per inch (the frame of an EMF, the bounding box and units
// per inch of a placeable WMF, the window extent of another WMF), fitted into kMaxMetafileSide.
// An invalid size when the data is not a metafile that can be played.
QSize metafileNaturalSize(const QByteArray &data);

// Plays the metafile onto a transparent ARGB32_Premultiplied image of its natural size, or of
// size when that is valid (fitted into kMaxMetafileSide). Unpainted pixels stay transparent.
// *ok is set false, and a null image returned, when the data is not a metafile or its header or
// record chain is damaged.
QImage renderMetafile(const QByteArray &data, bool *ok = nullptr, QSize size = QSize());
