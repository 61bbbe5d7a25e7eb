/*
 * Brings the application up inside the view that the host engine supplies. appMain registers the
 * interface fonts, installs the dialogs and sets palette and font before it creates the root
 * widget, which so starts out with them. Outside opens come in over a method channel and leave as
 * a signal of externalOpens(), while exit requests go from the engine to the root. The two
 * channels sit in function-local statics and thus outlive the appMain call.
 */
#include "app/shell/app_main.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "app/base/app_module.h"
#include "app/base/fonts.h"
#include "app/base/frame_clock.h"
#include "app/base/host_files.h"
#include "app/base/trace.h"
#include "app/design/ds.h"
#include "app/model/text_box_geometry.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/plumwick_app.h"
#include "app/shell/updater.h"

namespace plumwick {
namespace {

std::unique_ptr<MethodChannel>& openChannel() {
  static std::unique_ptr<MethodChannel> c;
  return c;
}
// Null until appMain has run with a messenger, and so is the result of filesChannel(), which reads
// it.
std::unique_ptr<MethodChannel>& files() {
  static std::unique_ptr<MethodChannel> c;
  return c;
}

// Each turn queues the next one while registerPendingFont() returns true: after two true answers
// the third turn gets false and logs.
void registerLaterFonts() {
  QTimer::singleShot(0, qApp, [] {
    if (registerPendingFont())
      registerLaterFonts();
    else
      Trace::once("all fonts registered");
  });
}

}  // namespace

// Test hook: with PLUMWICK_LOG_OPENS set, each received path is appended to
// PLUMWICK_HOME/opens.log, so a driving test can see what arrived.
void logOpen(const std::string& path) {
  const QString home = qEnvironmentVariable("PLUMWICK_HOME");
  if (home.isEmpty() || qEnvironmentVariableIsEmpty("PLUMWICK_LOG_OPENS")) return;
  QFile log(home + "/opens.log");
  if (log.open(QIODevice::Append)) log.write(QByteArray::fromStdString(path) + '\n');
}

void handleOpenCall(const MethodCall& call, const MethodResult& result) {
  // An argument that is not a string is passed over, yet the call still gets its answer below.
  if (call.method == "open")
    if (const auto* path = call.argument.get<std::string>()) {
      logOpen(*path);
      emit externalOpens().opened(QString::fromStdString(*path));
    }
  result.success();
}

MethodChannel* filesChannel() {
  return files().get();
}

PlumwickApp* appMain(EngineApi& engine) {
  Trace::once("app started");

  std::vector<QString> args;
  for (const auto& a : engine.arguments) args.push_back(QString::fromStdString(a));
  startupPdf() = firstPdfArgument(args);

  // The interface fonts before the first frame, the rest one file per event
  // loop turn after it; measuring styled text registers any still pending.
  if (!moduleDataDir().isEmpty()) registerFirstFonts(moduleDataDir() + "/fonts");
  Trace::once("interface fonts registered");
  installFileDialogs();
  const DsTheme theme = Ds::theme();
  QApplication::setPalette(theme.palette());
  QFont font;
  font.setFamilies({theme.fontFamily});
  QApplication::setFont(font);

  Trace::hookFrames();
  if (QWidget* top = engine.view ? engine.view->window() : nullptr) {
    // The frame clock can hold this callback longer than the window lives, hence the QPointer; a
    // window that is gone or hidden answers false and asks for no repaint.
    FrameClock::instance().watch(top, [w = QPointer<QWidget>(top)] {
      if (!w || !w->isVisible()) return false;
      w->update();
      return true;
    });
  }
  FrameClock::instance().afterNextFrame([] {
    Trace::once("first frame drawn");
    registerLaterFonts();
  });

  if (engine.messenger) {
    openChannel() = std::make_unique<MethodChannel>(engine.messenger, openChannelName);
    openChannel()->setMethodCallHandler(handleOpenCall);
    files() = std::make_unique<MethodChannel>(engine.messenger, filesChannelName);
    // Only a borrowed pointer: files() keeps the ownership.
    hostFilesChannel() = files().get();
  }

  lab();
  const QString home = qEnvironmentVariable("PLUMWICK_HOME");

  PlumwickApp* root = nullptr;
  // With PLUMWICK_HOME at /tmp/h the notes go to /tmp/h/notes; without it, the null updater makes
  // PlumwickApp build its default one.
  if (!home.isEmpty()) {
    setPinchLogFile(home + "/pinch-log.txt");
    root = new PlumwickApp(home + "/notes", home + "/state", std::make_shared<Updater>(Updater::defaultUpdater("")),
                           engine.view);
  } else {
    root = new PlumwickApp(std::nullopt, std::nullopt, nullptr, engine.view);
  }
  auto* layout = new QVBoxLayout(engine.view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(root);
  // Logical size times the pixel ratio gives device pixels: 1280 x 800 at 1.5 is 1920 x 1200.
  Trace::setViewProbe([v = QPointer<QWidget>(engine.view)](ReportFacts& facts) {
    if (!v) return;
    const double dpr = v->devicePixelRatioF();
    facts.devicePixelRatio = dpr;
    facts.windowPixels = QSize(int(std::lround(v->width() * dpr)), int(std::lround(v->height() * dpr)));
  });

  QPointer<PlumwickApp> guard(root);
  // Once the root is gone nobody could answer the request, so the exit is allowed at once.
  engine.exitRequested = [guard](std::function<void()> allow) {
    if (!guard) {
      allow();
      return;
    }
    guard->requestExit(std::move(allow));
  };
  return root;
}

}  // namespace plumwick
