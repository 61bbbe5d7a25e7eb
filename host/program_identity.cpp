#include "host/program_identity.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace plumwick::host {

QIcon programIcon() {
  QSvgRenderer picture(QStringLiteral(":/plumwick/plumwick.svg"));
  QIcon icon;
  if (!picture.isValid()) return icon;
  // Drawn at each size rather than scaled from one, so small sizes stay sharp.
  for (int size : {16, 32, 48, 64, 128, 256}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    picture.render(&p, QRectF(0, 0, size, size));
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

void applyProgramIdentity() {
  QGuiApplication::setDesktopFileName(desktopFileName);
  QApplication::setWindowIcon(programIcon());
}

}  // namespace plumwick::host
