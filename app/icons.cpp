#include "app/icons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <initializer_list>

namespace {

// The picture rendered at each size, so no icon engine plugin is needed. The larger sizes
// serve screens with more device pixels per pixel.
QIcon RenderSvg(const QString& resource, std::initializer_list<int> sizes) {
  QSvgRenderer renderer(resource);
  QIcon icon;
  for (int size : sizes) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

QIcon ProgramIcon() { return RenderSvg(QStringLiteral(":/icons/phone.svg"), {16, 32, 48, 96}); }
QIcon SearchGlyph() { return RenderSvg(QStringLiteral(":/icons/search.svg"), {16, 32}); }
QIcon RecycleBinGlyph() { return RenderSvg(QStringLiteral(":/icons/recycle_bin.svg"), {16, 32}); }
QIcon NotePadGlyph() { return RenderSvg(QStringLiteral(":/icons/note_pad.svg"), {16, 32}); }
