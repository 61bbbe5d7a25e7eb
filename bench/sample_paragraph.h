#pragma once
// The paragraph both paragraph benchmarks measure: about 2,000 characters of
// words, bold and italic runs, a link and formulas, in the page text style.
#include "app/model/paragraph.h"
#include "app/model/styled.h"
#include "app/model/styled_display.h"

namespace plumwick::bench {

inline TextStyle base() {
  TextStyle s;
  s.families = {"Nunito"};
  s.size = 17;
  s.height = 1.55;
  s.color = 0xFF111111;
  return s;
}

// About 2,000 characters: words, bold and italic runs, a link and formulas.
inline Styled sample() {
  QString text;
  QList<Mark> marks;
  int i = 0;
  while (text.size() < 2000) {
    const int s = int(text.size());
    text += QString("word%1 ").arg(i);
    if (i % 9 == 1) marks.append(Mark(Kind::bold, s, s + 4));
    if (i % 11 == 2) marks.append(Mark(Kind::italic, s, s + 5));
    if (i % 37 == 5) marks.append(Mark(Kind::link, s, s + 5, QString("https://x.org")));
    if (i % 29 == 7) {
      marks.append(Mark(Kind::formula, int(text.size()), int(text.size()) + 1, QString("x^%1").arg(i)));
      text += QChar(0xFFFC);
      text += ", ";
    }
    ++i;
  }
  return Styled(text, normalize(text, marks));
}

// The design kit's primary colour, as the program passes it.
inline const MdTheme accentTheme(0xFF4F7CF7);

}  // namespace plumwick::bench
