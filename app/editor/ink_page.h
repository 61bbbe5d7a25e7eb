#pragma once
// What the launcher hands the page editor when it opens a note: the note's
// folder and look, and the callbacks through which the editor reports back.
#include <QDir>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "app/base/device_state.h"

namespace plumwick {

// Filled by the launcher for a note waiting in the inbox.
struct NoteFiling;

// One open-note tab as the editor's tab strip shows it.
struct OpenTab {
  QString note;  // the note's key
  QString title;
  std::uint32_t colour = 0;
  std::function<void()> onOpen;
  std::function<void()> onClose;
};

struct InkPage {
  // The launcher's list of open tabs: it signals changed(), and `tabList`
  // reads it as it is now.
  QPointer<QObject> tabs;
  std::function<std::vector<OpenTab>()> tabList;
  std::optional<QString> path;
  bool replace = false;
  bool animate = false;
  std::function<void()> onShown;
  bool openMap = false;
  std::shared_ptr<const NoteFiling> filing;
  QDir folder;
  std::uint32_t accent = 0xFF4F7CF7;
  QString title;
  bool nested = false;
  std::function<void()> onClose;
  // Receives the final save when the editor closes.
  std::function<void(QFuture<void>)> done;
  // Writes the note back into its library PDF and gives that PDF's path.
  std::function<QFuture<QString>()> libraryPdf;
  std::optional<NoteView> view;
  std::function<void(double y, double zoom)> onView;
  std::function<std::optional<std::vector<std::uint32_t>>(const QString& toolKey)> pins;
  std::function<void(const QString& toolKey, const std::vector<std::uint32_t>&)> setPins;
  std::optional<nlohmann::ordered_json> penStyle;
  std::function<void(const nlohmann::ordered_json&)> setPenStyle;
};

}  // namespace plumwick
