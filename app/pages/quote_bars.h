#pragma once
// The bars beside quoted lines of page text, painted left of the text field.
#include <cstdint>
#include <memory>

#include "app/model/paragraph.h"

class QPainter;

namespace plumwick {

class Pg;

class QuoteBars {
 public:
  QuoteBars(const Pg* page, std::uint32_t color) : page(page), color(color) {}

  // Paints into the field's coordinates (page units); nothing without the
  // page's controller or the field's layout.
  void paint(QPainter& painter, const Paragraph* fieldLayout) const;
  bool shouldRepaint(const QuoteBars& previous) const { return previous.page != page || previous.color != color; }

 private:
  const Pg* page;
  std::uint32_t color;
};

}  // namespace plumwick
