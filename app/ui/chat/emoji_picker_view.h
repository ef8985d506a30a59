#pragma once
// The emoji picker dialog: `emoji::pickEmoji(context, session)` shows it
// over `context`'s navigator ("chat.emoji", 420 × 370, one "common.cancel"
// action) and completes with the chosen emoji, or none when it is
// cancelled or dismissed. The conversation view calls it for the
// "react-picker" action, the composer to insert an emoji.
#include "app_export.h"
#include "core/emoji/emoji_picker.h"
#include "ui/kit/kit_widget.h"
#include "ui/kit/controls.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

class QScrollArea;

namespace kivo {
class Session;
class Translations;
}  // namespace kivo

namespace kivo::ui {

class EmojiGrid;
class KivoInput;
class Notice;
class TextController;

namespace emoji {
inline constexpr int kContentWidth = 420;
inline constexpr int kContentHeight = 370;
// A category button's label: "emoji.category." + slug when the
// translations hold it, else the slug with its "_" as spaces.
KIVO_APP_EXPORT QString categoryLabel(const QString& slug, const Translations& translations);
// Shows the picker; the chosen emoji, or none.
KIVO_APP_EXPORT QCoro::Task<std::optional<QString>> pickEmoji(QWidget* context, Session* session);
}  // namespace emoji

// A category button of the picker's row; the selected one is tinted with
// the accent colour at 9 % opacity.
class KIVO_APP_EXPORT EmojiCategoryButton : public KitControl {
  Q_OBJECT
 public:
  EmojiCategoryButton(QString slug, QString label, QWidget* parent = nullptr);
  const QString& slug() const { return slug_; }
  QString label() const { return label_; }
  void setLabel(const QString& label);
  bool selected() const { return selected_; }
  void setSelected(bool selected);
  // The fill drawn behind the label (transparent when neither selected nor hovered).
  QColor fill() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString slug_;
  QString label_;
  bool selected_ = false;
};

// The dialog's content: search input, warning notice with retry, category
// row and grid, drawn from its EmojiPicker. Starts loading when built.
class KIVO_APP_EXPORT EmojiPickerView : public KitWidget {
  Q_OBJECT
 public:
  // `source` defaults to the application's catalogue. Choosing closes the
  // enclosing dialog with the emoji (and emits `chosen`).
  explicit EmojiPickerView(Session* session, EmojiCatalogueSource* source = nullptr, QWidget* parent = nullptr);
  ~EmojiPickerView() override;

  EmojiPicker* picker() const { return picker_; }
  KivoInput* searchInput() const { return input_; }
  Notice* notice() const { return notice_; }
  QScrollArea* categoryRow() const { return row_; }
  QList<EmojiCategoryButton*> categoryButtons() const { return buttons_; }
  EmojiGrid* grid() const { return grid_; }

 Q_SIGNALS:
  void chosen(const QString& emoji);

 protected:
  void environmentChanged() override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void sync();
  void rebuildCategories();
  void fitCategoryRow();
  void retranslate();
  EmojiPicker* picker_;
  TextController* text_;
  KivoInput* input_;
  Notice* notice_;
  QScrollArea* row_;
  QWidget* rowContent_;
  QList<EmojiCategoryButton*> buttons_;
  QStringList builtSlugs_;
  EmojiGrid* grid_;
  QList<EmojiCell> shown_;
  bool shownOnce_ = false;
};

}  // namespace kivo::ui
