#pragma once
// The road of a canvas page: a tap on it opens the full-screen canvas editor
// over the page editor, and every change the editor hands back becomes the
// page's document, redraws its preview and is written whole to
// "pages/<id>.canvas" through its ".tmp" sibling, after the page's previous
// canvas write.
#include <QFuture>
#include <QWidget>

namespace plumwick {

class CanvasDoc;
class FileOps;
class InkPageState;
class Pg;

namespace CanvasRoad {

// Installs the editor's canvas opener; the canvas screen covers `over`.
void attach(InkPageState& state, QWidget* over, FileOps* ops = nullptr);
// Keeps `doc` as the page's document, bumps its preview and queues its write.
void changed(InkPageState& state, Pg& page, const CanvasDoc& doc, FileOps* ops = nullptr);
// Queues a whole write of `doc` after the page's earlier ones; a failure is dropped.
QFuture<void> saveMap(InkPageState& state, Pg& page, const CanvasDoc& doc, FileOps* ops = nullptr);
// Closes an open canvas screen over `over`, committing its edit; the future
// ends when every canvas page's writes have.
QFuture<void> finish(InkPageState& state, QWidget* over);
// The title the canvas editor shows for a note.
QString canvasTitle(const QString& noteTitle);

}  // namespace CanvasRoad

}  // namespace plumwick
