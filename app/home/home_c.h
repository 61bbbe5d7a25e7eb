#pragma once
// The design-C home, built anew from the launcher state on every refresh:
// the wide layout (sidebar of places beside the shown place), the narrow
// one (one column with a floating New button), the head with its crumbs
// and big buttons, the New menu, the folder content and the create tile.
// Places and notice cards are small listed units, so one is added with a
// few lines.
#include <QDateTime>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/home/launcher_state.h"
#include "app/home/tiles_c.h"

class QLayout;
class QVBoxLayout;

namespace plumwick {

class TileGridC;

QString placeName(Place place);
// The second line of a trash row: when and where from it was deleted, and
// the days it has left.
QString trashDetail(const Trashed& item, const QDateTime& now);

class DsTween;

class HomeC {
 public:
  // A place of the sidebar.
  struct PlaceEntry {
    Place place;
    QString title;
    char32_t glyph;
    std::function<bool()> shown;        // none: always
    std::function<QString()> count;     // "" for none
    std::function<QWidget*()> content;  // none: the notes place
  };
  // A notice card of the content column.
  struct NoticeEntry {
    QString key;
    std::function<bool()> shown;
    std::function<QWidget*()> build;
  };

  // Steady milliseconds for the tiles' entrance; tests pass their own.
  using Clock = std::function<qint64()>;
  HomeC(LauncherState& state, QWidget* screen, Clock clock = {});
  ~HomeC();

  QWidget* homeDesk(double maxWidth);
  QWidget* homePhone(double maxWidth);
  QWidget* sidebarC();
  QWidget* headC(double width);
  QWidget* crumbsC();
  QWidget* bigButton(const QString& key, char32_t glyph, const QString& label, std::function<void(QWidget*)> action,
                     bool primary, bool caret = false, bool words = true);
  void newMenu(QWidget* anchor);
  QWidget* placeTitle(const QString& title, const QString& subtitle);
  // The space switcher under the title, at the top level only; none elsewhere.
  QLayout* switcherRow();
  // The shown notices, `width` wide and `gap` apart, with room below them.
  void addNotices(QVBoxLayout& col, int width, int gap);
  // The folder content: notices, then the tiles or the empty state.
  QWidget* contentBody(double width);
  TileGridC* gridC(const Listing& listing, double x);
  // How long ago the first listing's entrance began, while it still runs.
  std::optional<qint64> entranceNow();
  QWidget* createTile(double width);
  // What a card's tap, menu and drop do; the classic cards share it.
  TileActions cardActions();
  QWidget* emptyState();

  bool inUnsorted() const;
  Place shownPlace() const;
  QMargins padC() const;
  int importedNew() const;
  const std::vector<PlaceEntry>& places() const { return placeList; }
  std::vector<NoticeEntry>& notices() { return noticeList; }
  // The key of the shown folder: its scrolling area starts at the top when it changes.
  QString scrollKey() const;
  // How selected and how hovered the sidebar shows a place (each 0 to 1).
  std::pair<double, double> sideLook(const QString& place) const;

 private:
  QWidget* shownPlaceContent();
  QWidget* notesScroll(QWidget* column, const QMargins& pad);
  // The Settings and Trash places and the default-PDF notice (home_places_c.cpp).
  QWidget* trashC();
  QWidget* settingsC();
  QWidget* settingRow(const QString& title, const QString& value, QWidget* button, const QString& key);
  QWidget* pdfDefaultCard();
  LauncherState& state;
  QWidget* screen;
  std::vector<PlaceEntry> placeList;
  std::vector<NoticeEntry> noticeList;
  Clock now;
  std::optional<qint64> entranceStart;
  // The sidebar's looks outlive its rebuilds, so that its colours glide.
  struct SideLook {
    std::unique_ptr<DsTween> on, hover;
    QPointer<QWidget> shown;
  };
  SideLook& sideLookOf(const QString& place, bool selected);
  std::map<QString, SideLook> sideLooks;
};

}  // namespace plumwick
