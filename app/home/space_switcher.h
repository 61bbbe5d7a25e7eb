#pragma once
// The control under the home title that names the shown space and
// semester, and its popup panel of spaces, semesters and the two actions
// that make new ones.
#include <QFuture>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/design/ds_icon.h"
#include "app/design/ds_pressable.h"
#include "app/home/space_choices.h"

namespace plumwick {

// "School, Autumn semester 2025", or the space's name alone when it has no
// semesters or the semester no name.
QString shelfLabel(const Space& space, const Semester& semester);
// The two-tone glyphs of a space picture key (line, fill); "house" for an unknown key.
std::pair<DsGlyph, DsGlyph> spaceGlyphs(const QString& icon);
// The six picture keys, in the order the new-space dialog shows them.
const std::vector<QString>& spaceIcons();

class SpaceSwitcher : public DsPressable {
  Q_OBJECT
 public:
  // `open` gets the switcher's box in window coordinates.
  SpaceSwitcher(const Space& space, const Semester& semester, std::function<void(QRectF)> open,
                QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintContent(QPainter& p, const QRectF& r, const DsPressState& s) override;

 private:
  Space space;
  QString label;
};

// The panel's content; `close` ends its popup with the pick.
QWidget* switcherPanel(const std::vector<Space>& spaces, const Space& current, const Semester& semester,
                       std::function<void(SwitcherChoice)> close);
// Opens the panel in a popup at `anchor` (window coordinates).
QFuture<std::optional<SwitcherChoice>> showSwitcher(QWidget* context, std::vector<Space> spaces, Space current,
                                                    Semester semester, QRectF anchor);

}  // namespace plumwick
