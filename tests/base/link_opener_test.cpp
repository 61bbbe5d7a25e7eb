/*
 * Checks which addresses openLink() hands to the desktop. A QObject takes over as URL handler for
 * seven schemes, a table of addresses goes through the awaited call, and the number of URLs that
 * arrive shows whether an address went out.
 */
#include "app/base/link_opener.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include "tests/support/test_support.h"

using namespace plumwick;

namespace {

// Takes the desktop's place for every scheme, so nothing is really opened.
class Opened : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

TEST(LinkOpener, OpensOnlyWebAndMailAddresses) {
  Opened opened;
  const QStringList schemes{"http", "https", "mailto", "file", "javascript", "ftp", "plumwick"};
  // Refused schemes need the handler too: if one got through without it, urls would stay empty and
  // the row would still pass.
  for (const QString& s : schemes) QDesktopServices::setUrlHandler(s, &opened, "open");
  struct Case {
    const char* address;
    bool opens;
  };
  const Case cases[] = {
      {"https://example.org/a?b=c", true},
      {"http://example.org", true},
      {"MAILTO:Teacher@School.example", true},
      {"HTTPS://EXAMPLE.ORG", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org/x", false},
      {"plumwick://x", false},
      {"no scheme at all", false},
      {"", false},
  };
  for (const auto& c : cases) {
    opened.urls.clear();
    test::await(openLink()(c.address));
    EXPECT_EQ(opened.urls.size(), c.opens ? 1 : 0) << c.address;
  }
  // The handlers are process-wide and point at the local object, so they must go before it does.
  for (const QString& s : schemes) QDesktopServices::unsetUrlHandler(s);
}

}  // namespace

#include "link_opener_test.moc"
