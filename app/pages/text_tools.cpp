/*
 * Formats the text being edited from a bar, two popups, shortcut keys and a context menu. A press
 * or key picks its text through target(), focusedField() or the key hook, computes a new styled
 * text or value from the current one, and hands it back to the PageText, whose changed signal then
 * refreshes the bar. The constructor plugs callbacks into the shared state, bars and popups, and
 * the destructor takes them out. Dialogs, clipboard reads and picture pastes answer later, so
 * their handlers hold guarded pointers and look again at what still exists.
 */
#include "app/pages/text_tools.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "app/design/dock_button.h"
#include "app/design/ds.h"
#include "app/design/ds_menu.h"
#include "app/design/ds_popup.h"
#include "app/design/ds_pressable.h"
#include "app/editor/editor_popups.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/pages_area.h"
#include "app/model/line_styles.h"
#include "app/model/text_box_geometry.h"
#include "app/pages/link_dialog.h"
#include "app/pages/page_text_layer.h"
#include "app/pages/text_box_tool.h"
#include "app/pages/text_field.h"
#include "app/pages/text_field_host.h"
#include "app/pages/text_focus.h"
#include "app/tools/pictures.h"

namespace plumwick {

namespace {

// The spaces one indent puts in, and the most one outdent takes away.
constexpr int indentWidth = 4;
constexpr double formatButtonSize = 36;

DsGlyph regular(char32_t code) {
  return {code, IconStyle::Regular};
}
DsGlyph bold(char32_t code) {
  return {code, IconStyle::Bold};
}
DsGlyph fill(char32_t code) {
  return {code, IconStyle::Fill};
}

// A thin vertical divider between groups of the bar.
QWidget* separator() {
  auto* s = new QWidget;
  s->setFixedSize(1, 24);
  // A plain child widget paints no background of its own; without this the Window colour below
  // would not show.
  s->setAutoFillBackground(true);
  QPalette pal = s->palette();
  pal.setColor(QPalette::Window, QColor::fromRgba(0xFFD5DBE3));
  s->setPalette(pal);
  return s;
}

// One glyph or one short text, drawn still (no press).
class Still : public QWidget {
 public:
  using Draw = std::function<void(QPainter&, const QRectF&)>;
  Still(QSize size, Draw draw) : paint(std::move(draw)) {
    setFixedSize(size);
    // Presses fall through to the widget beneath, so a glyph or number never swallows a click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p, QRectF(rect()));
  }

 private:
  // Runs at each repaint, not once, so whatever it captures must stay valid as long as the widget
  // lives.
  Draw paint;
};

QWidget* glyphItem(char32_t code, double size) {
  return new Still(QSize(28, 36), [code, size](QPainter& p, const QRectF& r) {
    paintGlyph(p, regular(code), r, size, Ds::theme().onSurfaceVariant);
  });
}

// A bold number that reads its value when painted, so it follows steps at once.
QWidget* numberItem(int width, std::function<QString()> value) {
  auto* w = new Still(QSize(width, 36), [value](QPainter& p, const QRectF& r) {
    const DsTextStyle style = Ds::bodyStrong(Ds::theme().onSurface).withSize(14);
    p.setFont(style.font());
    p.setPen(style.color);
    p.drawText(r, Qt::AlignCenter, value());
  });
  w->setObjectName("value");
  return w;
}

// The chip that names the paragraph style and opens the style menu.
class StyleChip : public DsPressable {
 public:
  // A chip keeps the name, accent and open state it was built with; another state needs another
  // chip.
  StyleChip(const QString& name, QColor accent, bool open, std::function<void()> onTap)
      : DsPressable(config(name, std::move(onTap))), name(name), accent(accent), open(open) {
    // anchor() finds the chip by this object name to place the style menu, so the name and that
    // lookup must change together.
    setObjectName("Text style");
    setAccessibleName("Text style, " + name);
    setFixedSize(140, 36);
  }

 protected:
  void paintContent(QPainter& p, const QRectF& r, const DsPressState& s) override {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath chip;
    chip.addRoundedRect(r, 10, 10);
    // Open wins over hovered: an open chip stays at 0.18 under the pointer.
    p.fillPath(chip, Ds::tint(accent, open ? 0.18 : s.hovered ? 0.12 : 0.06));
    const DsTextStyle style = Ds::bodyStrong(Ds::deep(accent)).withSize(14);
    // Laid out from the right edge: in a rect 140 wide starting at 0, the caret takes 114 to 128
    // and the text 12 to 110, so names wider than 98 are elided.
    const QRectF caret(r.right() - 12 - 14, r.top(), 14, r.height());
    const QRectF text(r.left() + 12, r.top(), caret.left() - 4 - (r.left() + 12), r.height());
    p.setFont(style.font());
    p.setPen(style.color);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(style.font()).elidedText(name, Qt::ElideRight, text.width()));
    paintGlyph(p, bold(0xE136), caret, 14, QColor::fromRgba(0xFF5E6672));
  }

 private:
  static DsPressableConfig config(const QString& name, std::function<void()> onTap) {
    DsPressableConfig c;
    c.onTap = std::move(onTap);
    c.semanticLabel = "Text style, " + name;
    c.radius = 10;
    c.pressScale = 0.92;
    return c;
  }
  QString name;
  QColor accent;
  bool open;
};

ContextItem button(const QString& label, DsGlyph icon, std::optional<DsGlyph> filled, bool on,
                   std::function<void()> action) {
  ContextItem item;
  item.label = label;
  item.icon = icon;
  item.action = std::move(action);
  item.options.filled = filled;
  item.options.on = on;
  item.options.size = formatButtonSize;
  return item;
}

// Takes a maker rather than a widget, so listing the items creates no widgets that someone would
// have to delete.
ContextItem widgetItem(const QString& label, std::function<QWidget*()> make, const QString& look = {}) {
  ContextItem item;
  item.label = label;
  item.widget = std::move(make);
  item.look = look;
  return item;
}

DockButtonOptions sized(double size) {
  DockButtonOptions o;
  o.size = size;
  return o;
}

// Shift does not count here, because Shift with Tab is the outdent and must still pass.
bool plainKey(Qt::KeyboardModifiers mods) {
  return !(mods & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier));
}

}  // namespace

// Works out the text after one indent or outdent without touching the field. Empty means there is
// nothing to change: no caret yet, or no spaces to take away.
std::optional<TextValue> indented(const TextValue& value, bool forward) {
  if (!value.hasSelection()) return std::nullopt;
  const QString& text = value.text;
  const int start = value.selection.start(), end = value.selection.end();
  if (forward) {
    // Always four spaces, not up to the next tab stop, and they replace a selection: "abcd" with 1
    // to 3 selected becomes "a", four spaces, "d", with the caret at 5.
    const QString spaces(indentWidth, u' ');
    return TextValue{text.left(start) + spaces + text.mid(end), Selection::caret(start + indentWidth), {-1, -1}};
  }
  // Start 0 is handled apart because Qt reads a search from -1 as from the last character.
  // Elsewhere a miss gives -1 + 1 = 0, the first line.
  const int lineStart = start == 0 ? 0 : int(text.lastIndexOf(u'\n', start - 1)) + 1;
  const int caret = value.selection.extent;
  // An outdent first takes up to four spaces right before the caret, stopping at the line start.
  // With "ab", six spaces and "c", caret at 8, it removes 4 to 8 and leaves two spaces with the
  // caret at 4. A selection's text is kept, unlike when indenting.
  int before = 0;
  while (before < indentWidth && caret - before > lineStart && text[caret - before - 1] == u' ') ++before;
  if (before > 0) {
    const int from = caret - before;
    return TextValue{text.left(from) + text.mid(caret), Selection::caret(from), {-1, -1}};
  }
  // With no space before the caret, the line's leading spaces go instead: two spaces and "ab" with
  // the caret at 4 becomes "ab" with the caret at 2.
  int leading = 0;
  while (leading < indentWidth && lineStart + leading < text.size() && text[lineStart + leading] == u' ') ++leading;
  if (leading == 0) return std::nullopt;
  // The clamp matters when the caret stands at the line start: taking the leading spaces off its
  // offset would put it in the line above, or below zero.
  const int moved = std::max(lineStart, caret - leading);
  return TextValue{text.left(lineStart) + text.mid(lineStart + leading), Selection::caret(moved), {-1, -1}};
}

void pasteInto(PageText& text, TextField& field, const ClipContents& clip) {
  if (field.readOnly()) return;
  // Text typed into an open formula goes in key by key; a paste lands after it.
  if (text.formula()) text.closeFormula(true);
  const std::optional<CopiedPart>& last = lastCopy();
  // The clipboard may come back without the styled part; plain text equal to the remembered copy
  // then brings that copy's styles and formulas back.
  const bool ours = clip.styled || (last && clip.plain && *clip.plain == last->plain);
  if (!ours) {
    // One edit for the whole text: the Markdown input and the marks see it once.
    if (clip.plain) field.replaceSelection(*clip.plain);
    return;
  }
  // A field that never had a caret takes the paste at its end, as typing does.
  if (!text.value().hasSelection()) field.select(Selection::caret(int(text.value().text.size())));
  // Without a styled part, `ours` can only be true because `last` is set, so reading it here is
  // valid.
  text.insertCopied(clip.styled ? *clip.styled : last->part);
}

// The callbacks set here capture this, so one added here must also be cleared in the destructor.
// The two guards tell the destructor whether the bars and popups still exist. The pages areas and
// text hosts must already be children of the screen, as the event filter goes only on those found
// now.
TextTools::TextTools(InkPageState& s, EditorPopups& p, EditorBars& b, QWidget& sc, TextClipboard& c)
    : QObject(&sc), state(s), popups(p), bars(b), popupsAlive(&p), barsAlive(&b), screen(&sc), clipboard(c) {
  bars.formatActions = [this]() -> std::vector<ContextItem> {
    PageText* text = target();
    // Asking for the items also moves the listener to the text now targeted, or drops it when
    // there is none; edits in the former text then stop refreshing the bar.
    follow(text);
    return text ? formatItems(*text, true) : std::vector<ContextItem>{};
  };
  // The box's size steps and its delete are part of the format items here.
  bars.boxActions = {};
  popups.contents["style"] = [this] { return styleMenu(); };
  popups.contents["box"] = [this] { return boxOptions(); };
  state.hooks.textKeys = [this](PageText& text, TextField& field, const TextKeyEvent& e) {
    return formatKeys(text, field, e) == KeyResult::handled;
  };
  // Secondary presses on the pages area and the Menu key on the text host.
  for (QWidget* w : sc.findChildren<QWidget*>())
    if (qobject_cast<PagesArea*>(w) || qobject_cast<TextFieldHost*>(w)) w->installEventFilter(this);
}

TextTools::~TextTools() {
  // The editor may outlive its screen; the bars and popups go with the screen,
  // maybe before this.
  state.hooks.textKeys = {};
  if (barsAlive) bars.formatActions = {};
  if (popupsAlive) {
    popups.contents.erase("style");
    popups.contents.erase("box");
  }
  disconnect(following);
}

// An open text box wins over the page's own text. Null means there is nothing to format, and
// callers must check for it.
PageText* TextTools::target() const {
  if (state.editing && state.ctl) return state.ctl.get();
  if (state.pages.isEmpty()) return nullptr;
  return state.current().text.get();
}

// Stricter than target(): a field counts only while it holds the focus. The box is asked first,
// then the pages areas, and null means the focus is elsewhere.
TextField* TextTools::focusedField() const {
  if (state.editing && state.boxFocus && state.boxFocus->hasFocus() && state.boxTool) return &state.boxTool->field();
  if (!screen) return nullptr;
  for (PagesArea* area : screen->findChildren<PagesArea*>())
    if (TextField* f = area->texts().focusedField()) return f;
  return nullptr;
}

// Listens to one text at most: the old connection is cut before the new one is made, and the early
// return keeps repeated calls from connecting twice.
void TextTools::follow(PageText* text) {
  if (followed == text) return;
  disconnect(following);
  followed = text;
  // The bar's on states and the chip follow the caret, the selection and the marks.
  if (text) following = connect(text, &PageText::changed, this, &TextTools::refreshSoon);
}

// Gathers a burst of changes into one refresh. The first change posts a zero timer and later ones
// find the flag set, so the bar is refreshed once control is back in the event loop, not in the
// middle of an edit.
void TextTools::refreshSoon() {
  if (refreshPosted) return;
  refreshPosted = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the refresh, so that a change raised while refreshing can post another one.
    refreshPosted = false;
    if (state.mounted()) bars.refresh();
  });
}

// Has to come before the edit it is meant for: run, toggle and askLink call it first and change
// the text afterwards.
void TextTools::newHistoryEntry() {
  state.lastTextAt = -InkPageState::dayUs;
  if (state.boxTool) state.boxTool->newHistoryEntry();
}

// The command gets the text and selection as they are at the press, not as they were when the
// button was built.
void TextTools::run(PageText& text, const Command& command) {
  newHistoryEntry();
  text.format(command(text.styled(), text.value().selection));
}

// Headings and quotes apply to lines, the other kinds to characters, hence the two helpers;
// `value` reaches only the second.
void TextTools::toggle(PageText& text, Kind kind, const MarkValue& value) {
  newHistoryEntry();
  const Styled styled = text.styled();
  const Selection sel = text.value().selection;
  if (kind == Kind::heading || kind == Kind::quote)
    text.format(toggleLineStyle(styled, sel, kind, text.pending()));
  else
    text.format(toggleStyle(styled, sel, kind, text.pending(), value));
}

// An ordinary value edit: unlike the formatting commands it starts no history entry, and it leaves
// the text alone when there is nothing to outdent.
void TextTools::indent(PageText& text, bool forward) {
  if (const std::optional<TextValue> next = indented(text.value(), forward)) text.setValue(*next);
}

// The on states are worked out once, here, so they are right only until the text or caret changes;
// the refresh posted by refreshSoon() is what keeps the row up to date.
std::vector<ContextItem> TextTools::formatItems(PageText& text, bool withBox) {
  const QStringList active = activeStyles(text.styled(), text.value().selection, text.pending());
  const auto on = [&active](const char* name) { return active.contains(QLatin1String(name)); };
  // The actions outlive this call and the text may be gone by the press; `with` then makes the
  // press do nothing.
  QPointer<PageText> t(&text);
  const auto with = [this, t](auto act) {
    return [this, t, act] {
      if (t) act(*t);
    };
  };
  std::vector<ContextItem> items;
  const QString styleName = lineStyleName(text.styled(), text.value().selection, text.pending());
  const QColor accent = QColor::fromRgba(state.accent());
  // The open state is part of the chip's look: the same style name gets a "+" while the menu is
  // open, so the two chips can be told apart.
  const bool styleOpen = state.popup == QString("style");
  items.push_back(widgetItem(
      "Text style",
      [this, styleName, accent, styleOpen] {
        return new StyleChip(styleName, accent, styleOpen, [this] { popups.openPopup("style", anchor("Text style")); });
      },
      styleName + (styleOpen ? "+" : "")));
  items.push_back(widgetItem("|", [] { return separator(); }));
  items.push_back(
      button("Bold", regular(0xE5BE), fill(0xE5BE), on("bold"), with([this](PageText& x) { toggle(x, Kind::bold); })));
  items.push_back(button("Italic", regular(0xE5C0), fill(0xE5C0), on("italic"),
                         with([this](PageText& x) { toggle(x, Kind::italic); })));
  items.push_back(button("Strikethrough", regular(0xE5C2), fill(0xE5C2), on("strike"),
                         with([this](PageText& x) { toggle(x, Kind::strike); })));
  items.push_back(
      button("Code", regular(0xE1BC), fill(0xE1BC), on("code"), with([this](PageText& x) { toggle(x, Kind::code); })));
  items.push_back(button("Link", regular(0xE2E2), fill(0xE2E2), on("link"), with([this](PageText& x) { askLink(x); })));
  // The press may have left the text without the focus, so it is asked for again to let typing go
  // on in the new formula.
  ContextItem formula = button("Formula", DsGlyph{}, std::nullopt, on("formula"), with([](PageText& x) {
                                 x.insertFormula();
                                 if (TextFocus* node = x.focusNode()) node->requestFocus();
                               }));
  formula.options.glyph = QStringLiteral("\u221Ax");
  items.push_back(formula);
  items.push_back(widgetItem("|", [] { return separator(); }));
  const auto list = [this, with](ListStyle style) {
    return with([this, style](PageText& x) {
      run(x, [style](const Styled& s, Selection sel) { return toggleList(s, sel, style); });
    });
  };
  items.push_back(button("Bullet list", regular(0xE2F2), fill(0xE2F2), on("bullet"), list(ListStyle::bullet)));
  items.push_back(button("Numbered list", regular(0xE2F6), fill(0xE2F6), on("number"), list(ListStyle::number)));
  items.push_back(button("Task list", regular(0xE186), fill(0xE186), on("task"), list(ListStyle::task)));

  // Page text ends here; size, spacing and delete are for an open text box only.
  if (!withBox || !state.editing || !state.boxTool) return items;
  // Checks the box again at the press, since it may have closed after the row was built.
  const auto step = [this](int direction) {
    return [this, direction] {
      if (state.editing && state.boxTool) state.resized(textBox::stepSize(*state.editing, direction));
    };
  };
  items.push_back(widgetItem("|", [] { return separator(); }));
  items.push_back(widgetItem("Text size", [] { return glyphItem(0xE6EE, 20); }));
  items.push_back(button("Smaller text", bold(0xE32A), std::nullopt, false, step(-1)));
  // The value reads the box when painted: a size step repaints it without
  // building the row again under the pointer.
  items.push_back(widgetItem("size", [this] {
    // Rounded for display only: a size of 17.6 reads 18 while the box keeps 17.6. Once the box is
    // closed the number is blank.
    return numberItem(
        26, [this] { return state.editing ? QString::number(std::lround(state.editing->size())) : QString(); });
  }));
  items.push_back(button("Bigger text", bold(0xE3D4), std::nullopt, false, step(+1)));
  items.push_back(button("Line spacing", regular(0xEB04), std::nullopt, state.popup == QString("box"),
                         [this] { popups.openPopup("box", anchor("Line spacing")); }));
  items.push_back(widgetItem("|", [] { return separator(); }));
  ContextItem remove = button("Delete this text box", regular(0xE4A6), std::nullopt, false, [this] {
    if (state.boxTool) state.boxTool->deleteEditing();
  });
  remove.options.tint = Ds::theme().error;
  items.push_back(remove);
  return items;
}

// Looks among the widgets alive at the press, as an earlier row may have been replaced. Object
// names come first, then dock button labels; hidden matches are skipped, and null means nothing
// fits.
QWidget* TextTools::anchor(const QString& key) const {
  if (!screen) return nullptr;
  for (QWidget* w : screen->findChildren<QWidget*>(key))
    if (w->isVisible()) return w;
  for (DockButton* b : screen->findChildren<DockButton*>())
    if (b->label() == key && b->isVisible()) return b;
  return nullptr;
}

QWidget* TextTools::styleMenu() {
  struct Choice {
    const char* label;
    const char* key;
    std::optional<Kind> kind;
    int level;
    // Size, weight and italic only draw the menu row and never reach the text; weight 0 keeps the
    // base style's own weight.
    double size;
    int weight;
    bool italic;
  };
  // Static because the pick handler reads it after this function has returned. The index is the
  // menu item's value, so order and values go together.
  static const Choice choices[] = {
      {"Normal text", "style:normal", std::nullopt, 0, 14, 0, false},
      {"Title", "style:title", Kind::heading, 1, 22, 800, false},
      {"Heading", "style:heading", Kind::heading, 2, 18, 800, false},
      {"Subheading", "style:subheading", Kind::heading, 3, 15, 800, false},
      {"Quote", "style:quote", Kind::quote, 0, 14, 0, true},
  };
  QList<DsMenuItem> items;
  for (int i = 0; i < int(std::size(choices)); ++i) {
    const Choice& c = choices[i];
    DsMenuItem item;
    item.value = i;
    item.label = c.label;
    item.key = c.key;
    DsTextStyle style = Ds::bodyStrong(QColor::fromRgba(0xFF171A1F)).withSize(c.size);
    if (c.weight) style.weight = c.weight;
    if (c.italic) {
      style = Ds::body(QColor::fromRgba(0xFF171A1F)).withSize(c.size);
      style.italic = true;
    }
    item.style = style;
    items << item;
  }
  return new DsMenuPanel(
      items,
      [this](const QVariant& v) {
        popups.closePopup();
        const int i = v.toInt();
        if (i < 0 || i >= int(std::size(choices))) return;
        PageText* text = target();
        if (!text) return;
        const Choice c = choices[i];
        // Only headings carry a level. A quote passes its kind with an empty value, and normal
        // text passes neither kind nor level.
        const MarkValue level = c.kind == Kind::heading ? MarkValue(std::int64_t(c.level)) : MarkValue();
        run(*text, [c, level, pending = text->pending()](const Styled& s, Selection sel) {
          return setLineStyle(s, sel, c.kind, level, pending);
        });
      },
      false);
}

// The number reads the line height only when painted, so the step buttons change the box first and
// then ask the number to repaint.
QWidget* TextTools::boxOptions() {
  auto* row = new QWidget;
  row->setObjectName("box-options");
  auto* lay = new QHBoxLayout(row);
  lay->setContentsMargins(8, 4, 8, 4);
  lay->setSpacing(2);
  lay->addWidget(glyphItem(0xEB04, 20));
  QWidget* value = numberItem(
      30, [this] { return state.editing ? QString::number(state.editing->lineHeight(), 'f', 1) : QString(); });
  const auto step = [this, value](int delta) {
    return [this, value, delta] {
      if (!state.editing || !state.boxTool) return;
      state.resized(textBox::stepHeight(*state.editing, delta));
      value->update();
    };
  };
  lay->addWidget(dockButton("Less space between lines", bold(0xE32A), step(-1), sized(36)));
  lay->addWidget(value);
  lay->addWidget(dockButton("More space between lines", bold(0xE3D4), step(+1), sized(36)));
  lay->addStretch(1);
  return row;
}

// Turns a key press into a formatting or clipboard action on `text`; a key reported as ignored has
// changed nothing here.
KeyResult TextTools::formatKeys(PageText& text, TextField& field, const TextKeyEvent& e) {
  if (e.phase == TextKeyEvent::Phase::up) return KeyResult::ignored;
  const Qt::KeyboardModifiers mods = e.modifiers & ~Qt::KeypadModifier;
  const bool shift = mods & Qt::ShiftModifier;
  // Qt often reports Shift+Tab as Key_Backtab, while the next branch reads Shift itself, so both
  // forms outdent. Either branch reports the key as handled even when no spaces were there to
  // remove.
  if (e.key == Qt::Key_Backtab && plainKey(mods)) {
    indent(text, false);
    return KeyResult::handled;
  }
  if (e.key == Qt::Key_Tab && plainKey(mods)) {
    indent(text, !shift);
    return KeyResult::handled;
  }
  // Control or Meta, never both, and never with Alt.
  const bool control = mods & Qt::ControlModifier, meta = mods & Qt::MetaModifier;
  // Equal flags mean both keys or neither; neither is plain typing, which is not for this
  // function.
  if (control == meta || (mods & Qt::AltModifier)) return KeyResult::ignored;
  // Must come before the switch: with Shift held, X strikes the text through instead of cutting
  // it, and the other letters are ignored.
  if (shift) {
    if (e.key != Qt::Key_X) return KeyResult::ignored;
    toggle(text, Kind::strike);
    return KeyResult::handled;
  }
  switch (e.key) {
    case Qt::Key_B:
      toggle(text, Kind::bold);
      return KeyResult::handled;
    case Qt::Key_I:
      toggle(text, Kind::italic);
      return KeyResult::handled;
    case Qt::Key_K:
      askLink(text);
      return KeyResult::handled;
    case Qt::Key_V:
      pasteInText(text, &field);
      return KeyResult::handled;
    case Qt::Key_C:
      copyText(text, &field);
      return KeyResult::handled;
    case Qt::Key_X:
      copyText(text, &field, true);
      return KeyResult::handled;
    default:
      return KeyResult::ignored;
  }
}

// Asks for an address and links the range fixed before the dialog opens. An empty range opens no
// dialog and gives a finished future.
QFuture<void> TextTools::askLink(PageText& text) {
  const Styled styled = text.styled();
  const TextRange range = wordOr(styled.text(), text.value().selection);
  if (range.start >= range.end || !screen) return QtFuture::makeReadyFuture();
  std::optional<QString> current;
  // The first link that overlaps the range fills the dialog. Ends are exclusive: a link over 2 to
  // 5 does not count for a range of 5 to 8.
  for (const Mark& m : styled.marks())
    if (m.kind == Kind::link && m.start < range.end && m.end > range.start) {
      current = m.string();
      break;
    }
  QPointer<PageText> t(&text);
  return showLinkDialog(screen, current).then(this, [this, t, range](const std::optional<QString>& typed) {
    if (!typed || !t || !state.mounted() || !screen || !screen->isVisible()) return;
    const std::optional<QString> address = safeAddress(*typed);
    if (!address) return;
    // Read again because the text may have changed behind the dialog; a range of 4 to 9 is dropped
    // if only 7 characters are left.
    const Styled now = t->styled();
    const int length = int(now.text().size());
    if (range.end > length) return;
    newHistoryEntry();
    t->apply(setLink(now, range.start, range.end, *address), Selection::caret(range.end));
  });
}

void TextTools::copyText(PageText& text, TextField* field, bool cut) {
  if (!field) return;
  const TextValue& v = text.value();
  // A bare caret leaves the clipboard as it was.
  if (!v.hasSelection() || v.selection.isCollapsed()) return;
  const int start = v.selection.start(), end = v.selection.end();
  const Styled styled = text.styled();
  const CopiedPart copied = copyPart(styled, start, end);
  // Only a part with a formula is remembered. Any other copy leaves the earlier one in place, and
  // pasteInto() tells them apart by comparing the plain text.
  if (QStringView(v.text).mid(start, end - start).contains(QChar(formulaChar))) setLastCopy(copied);
  // Written before the cut removes anything. In "hello world" with 5 to 11 selected, the cut
  // leaves "hello" and the caret at 5; in a read-only field a cut only copies.
  clipboard.write(mimeOf(styledPart(styled, start, end), copied.plain));
  if (cut && !field->readOnly())
    text.setValue(TextValue{v.text.left(start) + v.text.mid(end), Selection::caret(start), {-1, -1}});
}

// Read-only is checked here to spare the read, and again in pasteInto(), since the contents arrive
// by callback and the field may have changed by then.
void TextTools::pasteText(PageText& text, TextField* field) {
  if (!field || field->readOnly()) return;
  QPointer<PageText> t(&text);
  QPointer<TextField> f(field);
  clipboard.read([t, f](const ClipContents& clip) {
    // The field went away while the clipboard was read: the paste is dropped.
    if (t && f) pasteInto(*t, *f, clip);
  });
}

// Text wins over a picture: the picture path runs only when the clipboard has no text and pictures
// are available. If no picture was placed, it falls back to the text paste.
void TextTools::pasteInText(PageText& text, TextField* field) {
  if (!field) field = focusedField();
  if (!field) return;
  if (clipboard.hasText() || !state.pictures) return pasteText(text, field);
  QPointer<PageText> t(&text);
  QPointer<TextField> f(field);
  state.pictures->pastePicture().then(this, [this, t, f](bool placed) {
    if (!placed && t && f) pasteText(*t, f);
  });
}

void TextTools::textMenu(TextField& field, QPoint global) {
  if (!screen) return;
  QWidget* window = screen->window();
  const TextValue& v = field.controller().value();
  const bool ranged = v.hasSelection() && !v.selection.isCollapsed();
  QList<DsMenuItem> items;
  // The label doubles as the value compared when an item is picked, so a renamed label must be
  // renamed in the handler below too.
  const auto add = [&items](const QString& label, bool enabled) {
    DsMenuItem item;
    item.value = label;
    item.label = label;
    item.key = label;
    item.enabled = enabled;
    items << item;
  };
  add("Cut", ranged && !field.readOnly());
  add("Copy", ranged);
  add("Paste", !field.readOnly());
  add("Select all", !v.text.isEmpty());
  const QPointF at = window->mapFromGlobal(global);
  // The popup hangs on a one by one rectangle at the given point, in window coordinates. The panel
  // gets no pick handler, since the choice comes back through the route's result.
  auto* route = new DsPopupRoute(
      window, QRectF(at, QSizeF(1, 1)),
      [items](DsPopupRoute& r) -> QWidget* { return new DsMenuPanel(items, {}, true, &r); }, Ds::reducedMotion());
  QPointer<TextField> f(&field);
  route->result().then(this, [this, f](const DsResult& picked) {
    // An empty result means the menu closed without a choice.
    if (!picked || !f) return;
    // Cut, copy and select all work on the text and selection at the time of the pick, not those
    // the menu opened with.
    PageText& text = f->controller();
    const QString what = picked->toString();
    if (what == "Cut") copyText(text, f, true);
    if (what == "Copy") copyText(text, f);
    // The menu's paste is text only: pictures come with the paste key.
    if (what == "Paste") pasteText(text, f);
    if (what == "Select all") f->select({0, int(text.value().text.size())});
  });
}

// Opens the menu only for a field that has the focus; other context events go on to their usual
// receiver, and returning true stops those used here.
bool TextTools::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ContextMenu || !watched->isWidgetType()) return QObject::eventFilter(watched, event);
  auto* e = static_cast<QContextMenuEvent*>(event);
  TextField* field = focusedField();
  if (!field) return QObject::eventFilter(watched, event);
  // The text host covers the pages area: both take the field's pixels.
  auto* widget = static_cast<QWidget*>(watched);
  // A menu opened from the keyboard has no useful pointer position, so it goes below the caret.
  if (e->reason() == QContextMenuEvent::Keyboard) {
    textMenu(*field, widget->mapToGlobal(field->toPixels(field->caretRect()).bottomLeft().toPoint()));
    return true;
  }
  // Tested in the field's own coordinates, with the edges counted as inside; a press elsewhere on
  // the page is passed on.
  const QPointF at = field->toField(e->pos());
  if (at.x() < 0 || at.y() < 0 || at.x() > field->width() || at.y() > field->height())
    return QObject::eventFilter(watched, event);
  textMenu(*field, e->globalPos());
  return true;
}

}  // namespace plumwick
