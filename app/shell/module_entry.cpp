// The one C entry point of the application module.
#include <dlfcn.h>

#include <QFileInfo>

#include "app/base/app_module.h"
#include "app/shell/app_main.h"

// Starts the module for a host that knows only its C name: makes the library's own folder the data
// folder, runs appMain, and turns a null engine or view and every exception into false.
extern "C" __attribute__((visibility("default"))) bool plumwick_app_main(plumwick::EngineApi* engine) {
  if (!engine || !engine->view) return false;
  try {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&plumwick_app_main), &info) && info.dli_fname)
      plumwick::setModuleDataDir(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath());
    return plumwick::appMain(*engine) != nullptr;
  } catch (...) {
    return false;
  }
}
