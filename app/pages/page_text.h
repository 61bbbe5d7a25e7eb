#pragma once
// The controller behind every editable rich text of the page editor (the
// flowing text of a page or side page, and the text box being edited). The
// field edits a plain value (text, selection, composing range); the
// controller keeps the marks in step, runs the typing shortcuts and hosts
// one open inline formula at a time.
#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/model/formatting.h"
#include "app/model/styled.h"
#include "app/model/styled_display.h"
#include "app/pages/text_value.h"

namespace plumwick {

class FormulaEditor;
class TextFocus;

// A range shown in a colour inside the text (the highlighter's preview).
struct TextPreview {
  TextRange range;
  std::uint32_t color = 0;
  bool operator==(const TextPreview& other) const = default;
};

class PageText : public QObject {
  Q_OBJECT

 public:
  static constexpr double defaultFormulaSize = 17 * 1.12;

  explicit PageText(double blockAir = 0, QObject* parent = nullptr);
  ~PageText() override;

  // -- The value and its styling --
  const TextValue& value() const { return current; }
  // The edit path: everything the field types, deletes, pastes or moves.
  void setValue(TextValue next);
  const QList<Mark>& marks() const { return markList; }
  Styled styled() const { return Styled(current.text, markList); }
  QString markdown() const;
  TextSnap snap() const { return {markList, current}; }
  const PendingStyles& pending() const { return pendingStyles; }
  std::int64_t version() const { return changes; }
  double blockAir() const { return air; }

  bool focused() const { return hasFocus; }
  void setFocused(bool focused);
  TextFocus* focusNode() const { return focusOwner; }
  void setFocusNode(TextFocus* node) { focusOwner = node; }

  // -- Whole-text changes --
  // Parses stored Markdown; a collapsed caret at `caret` (clamped), else at the end.
  void load(const QString& markdown, std::optional<int> caret = std::nullopt);
  // Takes the styled text and selection as they are; any open formula is
  // dropped without writing back.
  void apply(const Styled& styled, Selection selection, const PendingStyles& pending = std::nullopt);
  void format(const FormatResult& result) { apply(result.styled, result.selection, result.pending); }
  void restore(const TextSnap& entry);
  // Pastes a part copied with its formulas at the selection.
  void insertCopied(const Styled& part);

  // -- Inline formulas --
  FormulaEditor* formula() const { return editor.get(); }
  int formulaAt() const { return editorAt; }
  double formulaSize() const { return openSize; }
  void insertFormula();
  void openFormula(int index, bool atStart = false, const QString& keys = QString());
  // True when the formula was empty and its placeholder was removed.
  bool closeFormula(bool forward = true);

  // -- Painting --
  const std::optional<TextPreview>& preview() const { return shownPreview; }
  void showPreview(const std::optional<TextPreview>& preview);
  // The spans the field paints. Without `withSelection` the selection is left
  // to the field, which paints it over one layout for every caret position.
  QList<Span> buildTextSpan(const TextStyle& style, bool composing, bool withSelection = true);
  FormulaSpan formulaSpan(const QString& latex, const TextStyle& style, int index,
                          std::optional<std::uint32_t> selectionColor);
  // The theme's primary colour at alpha 0.28.
  std::uint32_t selectionColor() const;

 signals:
  void changed();

 private:
  bool assign(TextValue next);
  void setAndCount(TextValue next);
  void notify() { emit changed(); }
  void formulaChanged();
  void formulaChanged0(int index, const QString& latex);
  void dropFormula();
  QList<Mark> withFormulaLatex(int index, const QString& latex) const;

  TextValue current;
  QList<Mark> markList;
  PendingStyles pendingStyles;
  std::int64_t changes = 0;
  std::optional<TextPreview> shownPreview;
  MdTheme theme;  // the styled-text colours: the kit's accent
  double air = 0;
  bool hasFocus = false;
  std::unique_ptr<FormulaEditor> editor;
  // The last closed editor lives on until the next one closes: a key handler
  // that closed it may still be returning through it.
  std::unique_ptr<FormulaEditor> retired;
  int editorAt = -1;
  TextFocus* focusOwner = nullptr;
  double openSize = defaultFormulaSize;
};

namespace detail {

// The change from value `old` to `text`: the replaced range and what replaced
// it. Typing and Backspace at a collapsed caret are placed at the caret.
struct TextChange {
  int start = 0;
  int end = 0;
  QString inserted;
  bool operator==(const TextChange& other) const = default;
};
TextChange findChange(const TextValue& old, const QString& text);

}  // namespace detail

}  // namespace plumwick
