#pragma once
// The content of page space: one element per shown page with its layers,
// back to front, and the places of the controls that sit on and between
// pages. The list is kept while nothing it depends on changed, so scrolling
// and zooming do not rebuild page elements.
#include <QPainter>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/editor/page_painters.h"
#include "app/editor/page_record.h"
#include "app/model/styled_display.h"

namespace plumwick {

class InkPageState;
class PagePictures;

// The layers of a page element, back to front.
enum class PageLayer {
  paper,
  pdfPicture,  // the picture and its tile, or the text of a PDF page that did not open
  marginLine,
  rasterLayer,
  highlights,
  pdfSelection,
  pictures,
  text,
  textBoxes,
  ink,
  liveInk,
  lasso,
  canvasBoard,  // a canvas page's board preview and its "Open canvas" pill
};

struct StackItem {
  enum class Kind { page, pageMenu, sideFrame, sideMenu, addBar, seamHandle };
  Kind kind = Kind::page;
  PgRef page;
  int index = 0;
  QRectF rect;  // page space; controls of later work have a place and no size yet
  QString key;
  std::vector<PageLayer> layers;  // of a page element
};
using PageStackList = std::vector<StackItem>;

class PageStack {
 public:
  explicit PageStack(InkPageState& state, PagePictures* pictures = nullptr);

  // The stack for the text box being edited; the same list object while the
  // signature of the pages is unchanged.
  std::shared_ptr<const PageStackList> build(const std::optional<TextBox>& box = std::nullopt);
  // The layers of one page.
  std::vector<PageLayer> sheet(int index, const Pg& page, const std::optional<TextBox>& box) const;

  // Paints the page elements of the stack under the painter's transform,
  // which maps page space to the device, then the open box's editor;
  // `visible` is the part of page space on screen. While `moving`, ink
  // pictures made at another zoom are stretched.
  void paint(QPainter& painter, const PageStackList& stack, const QRectF& visible, bool moving = false);
  void paintPage(QPainter& painter, const StackItem& item, const QRectF& visible, bool moving = false);

  // The working page: the side page in use, else the current page.
  Pg& working() const;
  StrokeOutlines& outlinesOf(const Pg& page);
  InkRaster& inkOf(const Pg& page);
  // Drops the ink pictures of pages that are no longer shown.
  void prune();

  // Layers and controls that later units paint; empty until they are set.
  // The pictures layer, given the part of the page on screen.
  std::function<void(QPainter&, Pg&, const QRectF& visible)> paintPictures;
  std::function<void(QPainter&, Pg&)> paintSelection;
  std::function<void(QPainter&, Pg&)> paintLasso;
  // A range of a text box shown in a colour (the highlighter's live preview).
  std::function<std::optional<Preview>(const Pg&, const TextBox&)> boxPreview;
  // The page text field, given the part of the page on screen; until it is
  // set the text is drawn read-only.
  std::function<void(QPainter&, Pg&, int index, const QRectF& visible)> paintText;
  std::function<void(QPainter&, const Stroke& live, double unit)> snapHint;
  // The open text box's editor, over every page; given the part of page space on screen.
  std::function<void(QPainter&, const QRectF& visible)> paintBoxEditor;
  // The committed strokes the ink layer draws; all of them when unset.
  std::function<QList<Stroke>(const Pg&, const QList<Stroke>&)> shownStrokes;
  // The stroke being drawn with its predicted point; the drawn stroke when unset.
  std::function<std::optional<Stroke>()> wetInk;
  std::function<bool(int seam)> seamShown;
  int builds() const { return built; }

 private:
  // Pages carry their corner menus only where no design bar is shown.
  bool cornerMenus() const;
  std::vector<std::int64_t> signature(const std::optional<TextBox>& box) const;
  bool shown(const Pg& page) const;
  void paintPdf(QPainter& p, Pg& page);
  // A side page in its frame: paper, its layers scrolled, and its scroll bar.
  void paintSideFrame(QPainter& painter, const StackItem& frame, const QRectF& visible, bool moving);
  void paintTextRead(QPainter& p, Pg& page, int index);
  void paintBoxes(QPainter& p, Pg& page);
  QRectF inkClip(const Pg& page) const;

  InkPageState& state;
  PagePictures* pictures;
  std::vector<std::int64_t> stackKey;
  std::shared_ptr<const PageStackList> stackCache;
  std::optional<TextBox> editingBox;
  struct InkCache {
    std::weak_ptr<Pg> page;
    StrokeOutlines outlines;
    InkRaster raster;
  };
  std::unordered_map<const Pg*, std::unique_ptr<InkCache>> ink;
  InkCache& cacheOf(const Pg& page);
  int built = 0;
};

// The paper of every page: white, corner radius 4, a soft shadow.
void paintPaper(QPainter& painter, const QRectF& rect);
// A canvas page over its paper: the board's preview and the "Open canvas" pill.
void paintCanvasPage(QPainter& painter, const Pg& page, const QSizeF& size, const QColor& accent);

}  // namespace plumwick
