/*
 * Checks that a formula renders to a PNG of the same size on the UI thread and on a pool worker,
 * and that the tools built for a look point at that look and at a folder the fonts load from.
 */
#include "app/container/pack_tools.h"

#include <gtest/gtest.h>

#include <QImage>

#include "app/base/pool_run.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

TEST(RenderedFormulaPng, GivesThePictureOnTheUiThreadAndOnWorkers) {
  const FormulaPng render = renderedFormulaPng();
  const auto sizeOf = [&] {
    const std::optional<QByteArray> png = render("x^2+1", 17, 0xFF203040);
    return png ? QImage::fromData(*png, "PNG").size() : QSize();
  };
  const QSize here = sizeOf();
  EXPECT_FALSE(here.isEmpty());
  // Four times the formula's size: well above the font size.
  EXPECT_GT(here.height(), 17);
  EXPECT_EQ(test::await(poolRun(sizeOf), 30000), here);
}

TEST(PackToolsFor, TakesTheFacesFromTheModulesFolder) {
  // Static, since the tools keep the address of the look.
  static const textBox::Look look{MdTheme(0xFF4F7CF7)};
  const PackTools tools = packToolsFor(look);
  EXPECT_EQ(tools.look, &look);
  EXPECT_TRUE(tools.formulaPng);
  EXPECT_NO_THROW(fresh::loadFonts(tools.fontFolder));
}

}  // namespace
}  // namespace plumwick
