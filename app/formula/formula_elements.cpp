/*
 * Measures and draws formulas, either from stored LaTeX or from a live editor, and renders them to
 * PNG. An inline formula builds a geometry and paints it directly, or hands it to the field
 * drawing when an editor is attached, which adds selection and caret. The look object joins this
 * to page text through two callbacks, choosing the editor by position at paint time. PNG output
 * takes a separate asynchronous path that waits a limited time for fonts.
 */
#include "app/formula/formula_elements.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QTimer>
#include <cmath>
#include <stdexcept>

#include "app/formula/formula_tree.h"

namespace plumwick {

namespace {

double pixelRatioOf(const QPainter& p) {
  return p.device() ? p.device()->devicePixelRatioF() : 1.0;
}

// Renders at four pixels per unit, rounded up so that no edge is cut: a width of 10.3 gives 42
// pixels. The returned size stays in unscaled units. A geometry with no width or height gives a
// null image and therefore throws.
FormulaPicture renderPicture(const FormulaGeometry& geometry, QRgb color) {
  const QSizeF size = geometry.size();
  QImage image(int(std::ceil(size.width() * 4)), int(std::ceil(size.height() * 4)),
               QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) throw std::runtime_error("The formula picture could not be made.");
  // A new QImage holds uninitialised pixels, so it must be cleared before painting.
  image.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the image is encoded.
    QPainter p(&image);
    p.scale(4, 4);
    geometry.paint(p, color, 4);
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw std::runtime_error("The formula picture could not be encoded.");
  return {png, size};
}

}  // namespace

// Even intervals show the caret and odd ones hide it: with an interval of 500, 499 shows, 500
// hides and 1000 shows. Negative times show it.
bool caretShownAfter(qint64 msSinceRestart) {
  return msSinceRestart < 0 || (msSinceRestart / kCaretBlinkMs) % 2 == 0;
}

std::unique_ptr<FormulaGeometry> FormulaField::geometry() const {
  return std::make_unique<FormulaGeometry>(editor->display(), fontSize);
}

// The selection is filled first so that the formula stays readable on top of it; a non-empty
// selection suppresses the caret.
void FormulaField::paint(QPainter& p, const FormulaGeometry& g, bool showCaret, double pixelRatio) const {
  const bool selecting = editor->anchor() && *editor->anchor() != editor->index();
  if (selecting) {
    const auto [start, end] = editor->selection();
    if (const std::optional<QRectF> box = g.selectionRect(editor->row(), start, end)) {
      QPainterPath path;
      path.addRoundedRect(*box, 3, 3);
      p.fillPath(path, QColor::fromRgba(selectionColor));
    }
  }
  g.paint(p, color, pixelRatio);
  if (showCaret && !selecting) {
    const Piece* open = editor->openPiece();
    const Piece* label = open && open->pieceKind == PieceKind::label ? open : nullptr;
    const QRectF line = g.caretRect(editor->caret(), label);
    p.fillRect(QRectF(line.left() - caretWidth / 2, line.top(), caretWidth, line.height()),
               QColor::fromRgba(caretColor));
  }
}

void FormulaField::pointer(QPointF point, bool select) const {
  // A waiting word is settled first: the target is found among what then shows.
  editor->finish();
  // Built only after finish(), since settling can change the tree and carets hold raw row
  // pointers.
  const std::unique_ptr<FormulaGeometry> g = geometry();
  const std::vector<Caret> positions = editor->positions();
  if (positions.empty()) return;
  editor->setCaret(g->nearest(positions, point), select);
}

InlineBox InlineFormula::dimensions(const QString& latex, double fontSize) {
  const std::unique_ptr<FormulaGeometry> g = FormulaGeometry::ofLatex(latex, fontSize, true);
  const QSizeF size = g->size();
  return {size.width(), size.height(), g->origin().y()};
}

// With an editor attached, the `latex` member is ignored and the editor's current display is laid
// out.
std::unique_ptr<FormulaGeometry> InlineFormula::geometry() const {
  if (editor) return std::make_unique<FormulaGeometry>(editor->display(), fontSize);
  return FormulaGeometry::ofLatex(latex, fontSize, true);
}

void InlineFormula::paint(QPainter& p, QPointF topLeft, bool showCaret, double pixelRatio) const {
  const std::unique_ptr<FormulaGeometry> g = geometry();
  p.save();
  p.translate(topLeft);
  if (background) p.fillRect(QRectF(QPointF(0, 0), g->size()), QColor::fromRgba(*background));
  if (editor)
    FormulaField{editor, fontSize, color}.paint(p, *g, showCaret, pixelRatio);
  else
    g->paint(p, color, pixelRatio);
  p.restore();
}

FormulaLook formulaLook(std::function<OpenFormula()> open) {
  FormulaLook look;
  look.dimensions = [](const QString& latex, double size) { return InlineFormula::dimensions(latex, size); };
  // `open` is called anew on each paint, so whatever it captures must outlive the look. Matching
  // by position keeps two formulas with equal LaTeX apart.
  look.painter = [open](QPainter& p, const QRectF& rect, const FormulaSpan& f) {
    InlineFormula formula{f.latex, f.size, f.color, f.background, nullptr};
    bool showCaret = false;
    if (open) {
      const OpenFormula o = open();
      if (o.editor && o.position == f.position) {
        formula.editor = o.editor;
        showCaret = o.showCaret;
      }
    }
    formula.paint(p, rect.topLeft(), showCaret, pixelRatioOf(p));
  };
  return look;
}

QFuture<FormulaPicture> formulaPng(const QString& latex, double fontSize, QRgb color) {
  std::shared_ptr<const FormulaGeometry> geometry = FormulaGeometry::ofLatex(latex, fontSize, false);
  auto promise = std::make_shared<QPromise<FormulaPicture>>();
  QFuture<FormulaPicture> out = promise->future();
  promise->start();
  // Shared by both copies of `render`, so whichever of font loading and timer comes second does
  // nothing; the promise is finished once.
  auto done = std::make_shared<bool>(false);
  auto render = [geometry, promise, done, color]() {
    if (*done) return;
    *done = true;
    try {
      promise->addResult(renderPicture(*geometry, color));
    } catch (...) {
      // A rendering failure reaches the caller through the future instead of escaping into the
      // event loop.
      promise->setException(std::current_exception());
    }
    promise->finish();
  };
  QFuture<void> loading = MathFonts::shared().load(geometry->layout().items);
  if (loading.isFinished()) {
    render();
  } else {
    // Fonts still loading after 2 s are not waited for.
    QObject* context = QCoreApplication::instance();
    loading.then(context, render);
    // This also settles the future if loading fails or is cancelled, as the continuation is then
    // not called.
    QTimer::singleShot(2000, context, render);
  }
  return out;
}

}  // namespace plumwick
