/*
 * Finds out whether to offer the program as the PDF default, and can make it so through xdg-mime.
 * pdfDefaultSuggestion makes up to three registry reads, one after the other, and stops at the
 * first that decides; one shared promise carries the answer. afterRead joins the steps and sends
 * their errors to that promise.
 */
#include "app/shell/pdf_default.h"

#include <QCoreApplication>
#include <QPromise>
#include <memory>

#include "app/base/app_module.h"
#include "app/platform/child_process.h"

namespace plumwick {
namespace {

using Answer = std::shared_ptr<QPromise<bool>>;

void give(const Answer& answer, bool value) {
  answer->addResult(value);
  answer->finish();
}

// Runs `next` with the read value; a registry that cannot be asked answers
// false, any other failure is handed on.
template <class Next>
void afterRead(QFuture<std::optional<QString>> read, const Answer& answer, Next next) {
  // Takes the future, not its value, so that it runs after a failed read too; result() rethrows
  // the failure here.
  read.then(QCoreApplication::instance(), [answer, next](QFuture<std::optional<QString>> f) {
    std::optional<QString> value;
    try {
      value = f.result();
    } catch (const RegistryUnavailable&) {
      give(answer, false);
      return;
    } catch (...) {
      answer->setException(std::current_exception());
      answer->finish();
      return;
    }
    try {
      // An exception from here would otherwise end up in the future that then() returns, which is
      // dropped, and the caller would not learn of it.
      next(value);
    } catch (...) {
      answer->setException(std::current_exception());
      answer->finish();
    }
  });
}

bool isOwnClass(const QString& progId) {
  const QString id = progId.toLower();
  return id == "plumwick.pdf" || id == R"(applications\plumwick.exe)";
}

}  // namespace

QFuture<bool> pdfDefaultSuggestion(Registry& registry, const QString& executable, bool automation) {
  auto answer = std::make_shared<QPromise<bool>>();
  answer->start();
  QFuture<bool> result = answer->future();
  if (automation) {
    give(answer, false);
    return result;
  }
  // The reads go on after this function returns, so the registry must outlive them.
  Registry* reg = &registry;
  // The closing quote makes the match exact: "c:\p\plumwick.exe" may be followed by arguments, but
  // a longer path does not match.
  const QString prefix = '"' + executable.toLower() + '"';
  afterRead(reg->read(RegistryKeys::pdfOpenCommand, QString()), answer, [reg, prefix, answer](auto command) {
    // A class registered by a copy of the program in another folder is not ours.
    if (!command || !command->toLower().startsWith(prefix)) {
      give(answer, false);
      return;
    }
    afterRead(reg->read(RegistryKeys::userPdfChoice, "ProgId"), answer, [reg, answer](auto choice) {
      if (choice) {
        give(answer, !isOwnClass(*choice));
        return;
      }
      // Reached only when the user has made no choice; with no machine class either, the answer is
      // false.
      afterRead(reg->read(RegistryKeys::machinePdfClass, QString()), answer,
                [answer](auto machine) { give(answer, machine && !isOwnClass(*machine)); });
    });
  });
  return result;
}

QFuture<void> setDesktopPdfDefault(const QString& xdgMime, const QString& desktopId) {
  const QStringList args{"default", desktopId, "application/pdf"};
  return runProcess(xdgMime, args).then([xdgMime, args](const ProcessOutcome& out) {
    // A tool that fails without a word gets its exit code as the reason, as in "It ended with code
    // 3".
    if (out.crashed || out.exitCode != 0) {
      const QString why = QString::fromLocal8Bit(out.errors).trimmed();
      throw ProcessError(xdgMime, args, why.isEmpty() ? QString("It ended with code %1").arg(out.exitCode) : why);
    }
  });
}

std::function<QFuture<bool>()>& windowsPdfDefaultSuggestion() {
  static std::function<QFuture<bool>()> slot = [] {
    return pdfDefaultSuggestion(systemRegistry(), QCoreApplication::applicationFilePath(), automationRun());
  };
  return slot;
}

}  // namespace plumwick
