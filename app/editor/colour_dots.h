#pragma once
// The colour dots: the pinned colours of the pen or of the highlighter (and
// the current colour when it is not pinned) with a More colours button. One
// row serves whatever a tap means now: the ink colour, the highlighter
// colour, highlighting the selection or colouring the selected words.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/design/ds_pressable.h"

namespace plumwick {

class InkPageState;
class EditorPopups;
class DsTween;
class PageText;

// What a tap on a dot does now.
struct DotMode {
  PageText* selectedField = nullptr;
  bool highlight = false;
  bool hlPalette = false;
  bool colourWords = false;
};

// A tool keeps at most this many pins.
constexpr std::size_t mostPins = 8;

// The pins after pinning or unpinning `colour`: a ninth pin and removing the
// last one change nothing.
std::vector<std::uint32_t> toggledPins(std::vector<std::uint32_t> pins, std::uint32_t colour);
// Relative luminance of an sRGB colour, 0..1.
double luminance(std::uint32_t argb);
// "ink:ff111111" and the like.
QString colourKey(const QString& prefix, std::uint32_t colour);

class Dots : public QObject {
  Q_OBJECT
 public:
  explicit Dots(InkPageState& state);

  DotMode dotMode();
  // The colours the row shows, in order.
  std::vector<std::uint32_t> shownColours();
  // Applies a colour as the dot mode says.
  void applyColour(std::uint32_t colour);
  void colourText(PageText& field, std::uint32_t colour);
  void togglePin(std::uint32_t colour, bool highlighter);
  // Fires when any page text, focus, PDF selection, the box editor, the
  // selected picture or the lasso selection changes. `watch` follows the
  // pages as they are now.
  void watch();

  // The views of the colour panel; More colours resets both.
  bool pinEdit = false;
  bool anyColour = false;

 signals:
  void selectionChanged();

 private:
  InkPageState& state;
  std::vector<const QObject*> watched;
  QList<QMetaObject::Connection> links;
};

// One round colour control, as wide as its slot and 44 high.
class ColourDot : public DsPressable {
  Q_OBJECT
 public:
  struct Face {
    std::uint32_t colour = 0;
    bool outline = false;           // a light-grey edge for pale colours
    std::optional<char32_t> glyph;  // drawn on a neutral circle instead
  };
  ColourDot(Face face, QString key, QString label, bool selected, std::function<void()> onTap, QColor ring, double slot,
            double diameter, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  bool selectedNow() const { return selected; }
  QColor ringColour() const { return ring; }
  double diameter() const { return faceD; }

 protected:
  void paintContent(QPainter& p, const QRectF& r, const DsPressState& s) override;
  void contentStateChanged(const DsPressState& s) override;

 private:
  Face face;
  bool selected;
  QColor ring;
  double slot, faceD;
  DsTween* ringOn;
  DsTween* hover;
};

// The row of dots; it brings itself up to date on `refresh` and whenever the
// selection changes.
class DotsRow : public QWidget {
  Q_OBJECT
 public:
  // `moreOnly`: only the More colours button, as a compact bar places it by itself.
  DotsRow(InkPageState& state, EditorPopups& popups, double slot, bool moreOnly = false, QWidget* parent = nullptr);
  void refresh();
  void setSlot(double width);
  // The More colours button, where the colour panel hangs.
  QWidget* moreColours() const;
  QSize sizeHint() const override;

 private:
  InkPageState& state;
  EditorPopups& popups;
  double slot;
  bool moreOnly;
  QString shownSig;
};

}  // namespace plumwick
