#pragma once
// The PDFs that the engine tests share.
#include <QByteArray>
#include <QString>
#include <vector>

#include "tests/support/pdf_bytes.h"

namespace plumwick::test {

// Three pages: 1 an A4 text page in Helvetica with a URI link, a page link
// and a red square annotation with its own appearance; 2 a page rotated by
// 90 degrees with a crop box unlike its media box; 3 a page inheriting its
// media box from the page tree.
QByteArray textPdf();
// One page and three embedded files: "a.txt" twice ("first", "second") and
// one with an empty name ("nameless").
QByteArray attachmentsPdf();

}  // namespace plumwick::test
