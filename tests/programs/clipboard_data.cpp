// Prints the bytes that the X clipboard (of $DISPLAY) holds under one MIME
// type, for the end-to-end tests that check what the real program copied.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cstdio>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  if (argc < 2) return 2;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return 1;
  const QByteArray bytes = data->data(QString::fromUtf8(argv[1]));
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  return bytes.isEmpty() ? 1 : 0;
}
