// Prints the plain text on the X clipboard (of $DISPLAY) as UTF-8, for the
// end-to-end tests that check what the real program copied.
#include <QClipboard>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
  std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
  return 0;
}
