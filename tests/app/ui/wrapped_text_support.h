#pragma once
// Checks that wrapped texts are shown whole: every shown word-wrapped label
// (and list tile text) under a widget holds its text's bounding rect at the
// width it has, and no ancestor cuts it off (content scrolled inside a
// scroll area is not cut). Shared by the kit's and the screens' tests.
#include "ui/kit/field_label.h"
#include "ui/kit/list_tile.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>

namespace kivo::ui::test {

// A wrapped text as drawn: its box inside its widget, font and text.
struct ShownText {
  QWidget* owner;
  QRect box;
  QFont font;
  QString text;
};

// The plain text a label draws.
inline QString drawnText(const QLabel* label) {
  if (const auto* field = qobject_cast<const FieldLabel*>(label))
    return field->showsMark() ? field->labelText() + QStringLiteral(" *") : field->labelText();
  return label->text();
}

// Every shown word-wrapped label and list tile text under `root`.
inline QList<ShownText> wrappedTexts(QWidget* root) {
  QList<ShownText> out;
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (!label->wordWrap() || !label->isVisibleTo(root) || drawnText(label).isEmpty()) continue;
    const int m = label->margin();
    out.append({label, label->contentsRect().adjusted(m, m, -m, -m), label->font(), drawnText(label)});
  }
  for (KitListTile* tile : root->findChildren<KitListTile*>()) {
    if (!tile->isVisibleTo(root)) continue;
    const ListTileStyle& style = tile->theme().listTile;
    out.append({tile, tile->titleRect(), Theme::font(style.titleSize), tile->params().title});
    if (!tile->params().subtitle.isEmpty())
      out.append({tile, tile->subtitleRect(), Theme::font(style.subtitleSize), tile->params().subtitle});
  }
  return out;
}

// Height of `t`'s text wrapped at its box's width.
inline int neededHeight(const ShownText& t) {
  return QFontMetrics(t.font).boundingRect(QRect(0, 0, t.box.width(), 100000), Qt::TextWordWrap, t.text).height();
}

// The first ancestor of `w` below `root` that cuts `rect` (in `w`'s
// coordinates), or null.
inline QWidget* cuttingAncestor(QWidget* w, QRect rect, QWidget* root) {
  for (QWidget* at = w; at && at != root; at = at->parentWidget()) {
    QWidget* parent = at->parentWidget();
    if (!parent) break;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(parent->parentWidget()); area && area->viewport() == parent)
      return nullptr;
    rect.translate(at->pos());
    if (!parent->rect().contains(rect)) return parent;
  }
  return nullptr;
}

// Expects every wrapped text under `root` to be shown whole; returns the
// most lines one of them takes.
inline int expectWrappedTextsFit(QWidget* root) {
  int mostLines = 0;
  for (const ShownText& t : wrappedTexts(root)) {
    SCOPED_TRACE(t.text.left(40).toStdString() + " in " + t.owner->metaObject()->className());
    const int needed = neededHeight(t);
    mostLines = std::max(mostLines, needed / QFontMetrics(t.font).lineSpacing());
    EXPECT_GE(t.box.height(), needed);
    QWidget* cut = cuttingAncestor(t.owner, t.box.adjusted(0, 0, 0, std::max(0, needed - t.box.height())), root);
    EXPECT_EQ(cut, nullptr) << "cut by " << (cut ? cut->metaObject()->className() : "");
  }
  return mostLines;
}

// Runs layout requests until they stop: each level of nested layouts
// answers a changed text in its own round.
inline void settle() {
  for (int i = 0; i < 12; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }
}

}  // namespace kivo::ui::test
