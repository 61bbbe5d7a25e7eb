#pragma once
// A OneNote page, or one part of it, laid onto a note page: points become
// page units by one scale, the chosen offset becoming the page's origin;
// text blocks become text boxes, ink becomes strokes, pictures become
// picture records whose files are written into the note folder.
#include <QPointF>
#include <QString>

#include "app/base/swap_file.h"
#include "app/model/doc.h"
#include "app/onenote/onenote_page.h"

namespace plumwick::detail {

// Note units per point: the content's right edge plus a 36-point margin
// fills the 720-unit width, but never at more than an A4 page's width would.
double fit(const OneNotePage& part, QPointF offset);

// The snapshot of the part at that offset (points) and scale; its pictures'
// files go to "assets/" in `folder` through the atomic replace.
Doc layOut(const QString& folder, const OneNotePage& part, QPointF offset, double scale, FileOps& ops = realFileOps());

}  // namespace plumwick::detail
