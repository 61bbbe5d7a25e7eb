/*
 * Supplies PDF page data to the tests in two ways: made-up text with computed boxes, which needs
 * no engine, and real documents loaded through the shared PDF engine. With EngineRig a document is
 * opened first, a page record is made from its handle, and load() then fills in text and links.
 * pdftotext gives an independent measure of the word boxes to compare with.
 */
#include "tests/pages/pdf_text_helpers.h"

#include <QRegularExpression>

#include "app/pages/pdf_text.h"
#include "app/pdf/pdf_engine.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

namespace plumwick::test {

QVector<QRectF> evenBoxes(const QString& text, QPointF origin, double w, double h, double step) {
  QVector<QRectF> boxes;
  double x = origin.x(), y = origin.y();
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Both units get an empty box so that box i still belongs to text unit i: in "ab\r\ncd" the c
    // is box 4, at (100, 130) by default.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      boxes << QRectF() << QRectF();
      ++i;
      x = origin.x();
      y += step;
      continue;
    }
    boxes << QRectF(x, y, w, h);
    x += w;
  }
  return boxes;
}

void setText(Pg& page, const QString& text, QPointF origin) {
  page.pdfText = text;
  page.pdfBoxes = evenBoxes(text, origin);
  // Marks the page as already asked, so a load does not replace this text.
  page.extrasAsked = true;
}

QVector<PopplerWord> popplerWords(const QByteArray& pdf, int page) {
  const QString path = writeTemp("words.pdf", pdf);
  // pdftotext counts pages from 1, EngineRig::page from 0.
  const QString out = QString::fromUtf8(
      runTool("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), path, "-"}));
  QVector<PopplerWord> words;
  static const QRegularExpression word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  for (auto it = word.globalMatch(out); it.hasNext();) {
    const auto m = it.next();
    QString text = m.captured(5);
    text.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
    words.append({text, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
  }
  return words;
}

EngineRig::EngineRig() {
  state = std::make_unique<InkPageState>(InkPage{}, clock, PdfEngine::shared(), flags);
  state->start();
}

EngineRig::~EngineRig() {
  // The state works on the engine, so it goes before the documents are closed.
  state.reset();
  for (const PdfHandle h : opened) await(PdfEngine::shared().close(h));
}

PdfHandle EngineRig::open(const QByteArray& pdf) {
  const PdfHandle h = await(PdfEngine::shared().openMemory(pdf));
  opened << h;
  return h;
}

PgRef EngineRig::page(PdfHandle doc, int index, const QString& src) {
  auto p = std::make_shared<Pg>(PageEntry::pdf(src, index));
  p->pdfPage = PdfPageRef{doc, index, await(PdfEngine::shared().pageInfo(doc, index))};
  // Scales the height as the width is scaled to Pg::width, keeping the page's proportions.
  p->fixedH = p->pdfPage->info.height * Pg::width / p->pdfPage->info.width;
  // loadPdfExtras stores nothing for a page that is not near.
  p->near = true;
  return p;
}

void EngineRig::load(Pg& page) {
  await(state->pdfText->loadPdfExtras(page));
}

}  // namespace plumwick::test
