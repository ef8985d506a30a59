#pragma once
// The kit's drop-down choice control and its remote-search owner.
//
// `KivoCombobox` is a single-line field that opens a popover list of
// `KivoOption` rows below (or above) itself in the window's overlay layer,
// keeps one row active for the keyboard and reports the chosen option. It
// never filters by itself: every edit of its text goes to its owner through
// `onSearch`, and the owner answers with `setParams` and new options. The
// field keeps the keyboard focus while the popover is open.
//
// `KivoLookup` owns a combobox over a remote list: it searches 250 ms after
// the last edit (at once for the empty query) on the injectable clock, and
// only the newest search may change the list.
#include "app_export.h"
#include "ui/kit/kit_widget.h"
#include "ui/kit/popover_list.h"
#include "ui/kit/selection.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <chrono>
#include <optional>

class QKeyEvent;

namespace kivo {
class Clock;
class Timer;
}  // namespace kivo

namespace kivo::ui {

class FieldLabel;
class IconView;
class KitTextField;
class KivoCombobox;
class Label;

// The field's box: fill, border, focus halo, the chosen option's prefix, the
// text and, in drop-down style, a chevron. Read by assistive technology as a
// combo box with its expanded state.
class KIVO_APP_EXPORT KivoComboField : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHalo = 2;  // room for the focus halo around the box
  explicit KivoComboField(KivoCombobox* owner);
  KivoCombobox* owner() const { return owner_; }
  // The box without the room kept for the halo.
  QRect box() const { return rect().adjusted(kHalo, kHalo, -kHalo, -kHalo); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  KivoCombobox* owner_;
};

class KIVO_APP_EXPORT KivoCombobox : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString label;                    // caption above the field; none when empty
    QString selectedLabel;            // the field's text while closed; empty = nothing chosen
    std::optional<QString> hintText;  // placeholder
    std::optional<QString> hint;      // small text under the field when there is no error
    std::optional<QString> error;     // error under the field; also the empty-list message
    QVariant value;                   // current value (invalid = absent)
    KivoOptionList options;
    std::function<void(const QString&)> onSearch;        // every edit, and "" on opening
    std::function<void(const KivoOption&)> onChanged;    // the control is enabled exactly when set
    bool loading = false;
    bool required = false;
    bool searchable = true;  // false: read-only field, Space works like Enter
    bool dropdown = false;   // drop-down style (see the class comment of the file)
    KivoVisual leading;      // prefix for the current choice; found from the options when empty
    std::function<void()> onDismiss;  // the popover closed without a pick
    std::optional<KivoSelectFooter> footer;
  };

  // Where the popover goes for a field at `fieldTop` (window coordinates)
  // `fieldHeight` high in a window `windowHeight` high.
  struct Placement {
    bool upward = false;
    int maxHeight = 0;
  };
  static Placement placePopover(int fieldTop, int fieldHeight, int windowHeight, bool dropdown);
  static constexpr int kPreferredHeight = 260;
  static constexpr int kPreferredDropdownHeight = 280;

  explicit KivoCombobox(Params params, QWidget* parent = nullptr);
  ~KivoCombobox() override;
  // A rebuild by the owner: state (open, active row, typed text) survives.
  void setParams(Params params);
  const Params& params() const { return params_; }

  bool isEnabledControl() const { return bool(params_.onChanged); }
  bool isOpen() const { return open_; }
  int active() const { return active_; }
  const std::optional<KivoOption>& lastPicked() const { return lastPicked_; }

  // Opens the popover (nothing when disabled or open).
  void showPopover();
  // Closes it; `cancel` (a closing without a pick) runs onDismiss.
  void closePopover(bool cancel = true);
  void pick(const KivoOption& option);
  // Moves the active row to the nearest enabled row from `start` by `step`
  // (+1 or -1); it never wraps.
  void moveActive(int start, int step);
  // Scrolls the popover so that the active row can be seen.
  void revealActive();

  KitTextField* lineEdit() const { return edit_; }
  KivoComboField* field() const { return field_; }
  KivoPopoverList* popover() const { return popover_; }
  FieldLabel* caption() const { return caption_; }
  Label* messageLabel() const { return message_; }
  IconView* chevron() const { return chevron_; }
  QWidget* prefixBox() const { return prefix_; }
  // The prefix shown for the current choice (empty while none is shown).
  KivoVisual prefix() const;
  QString emptyText() const;
  bool isFocused() const;
  // Colours as drawn.
  QColor fillColour() const;
  QColor borderColour() const;
  int minimumFieldHeight() const { return compact() ? 32 : 48; }

  QSize sizeHint() const override;

 protected:
  void environmentChanged() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class KeyAction { none, moveDown, moveUp, home, end, dismiss, pickActive, open, closeAndPass };
  KeyAction keyAction(const QKeyEvent* event) const;
  bool keys(QKeyEvent* event);
  void showSelectedLabel();
  void syncFocus();
  void focusChanged(bool focused);
  void textEdited(const QString& text);
  void tapField();
  void ensurePopover();
  void placePopoverEntry();
  void followField(bool follow);
  void refresh();
  bool optionsDiffer(const KivoOptionList& a, const KivoOptionList& b) const;
  int firstEnabled() const;

  Params params_;
  QPointer<KivoPopoverList> popover_;
  KivoComboField* field_;
  KitTextField* edit_;
  QWidget* prefix_;
  IconView* chevron_;
  FieldLabel* caption_ = nullptr;
  Label* message_;
  bool open_ = false;
  bool focused_ = false;  // the field's focus as the control sees it
  int active_ = -1;
  std::optional<KivoOption> lastPicked_;
  QList<QPointer<QWidget>> followed_;
  QString shownMessage_;
  bool announcedOpen_ = false;
};

class KIVO_APP_EXPORT KivoLookup : public KitWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kDebounce{250};
  using LoadOptions = std::function<QCoro::Task<QList<KivoOption>>(const QString& query)>;
  struct Params {
    QString label;
    QString selectedLabel;
    std::optional<QString> hintText;
    std::optional<QString> hint;
    std::optional<QString> error;  // when absent, the last search failure is shown
    LoadOptions loadOptions;       // the search; required
    std::function<void(const QVariant&)> onChanged;  // the lookup is disabled when absent
    bool required = false;
  };
  // Timers run on `clock` (the process clock when null).
  explicit KivoLookup(Params params, QWidget* parent = nullptr, Clock* clock = nullptr);
  ~KivoLookup() override;
  void setParams(Params params);
  const Params& params() const { return params_; }

  // The combobox's onSearch: a new search, debounced.
  void search(const QString& query);

  KivoCombobox* combobox() const { return combo_; }
  quint64 generation() const { return generation_; }
  bool isLoading() const { return loading_; }
  const QList<KivoOption>& options() const { return options_; }
  // The key (or text) of the last search failure, translated when shown.
  const std::optional<QString>& searchError() const { return searchError_; }
  bool searchPending() const;

 private:
  static QCoro::Task<void> runSearch(QPointer<KivoLookup> self, LoadOptions load, QString query, quint64 ticket);
  void cancelPending();
  void rebuild();
  Params params_;
  Clock* clock_;
  Timer* timer_;
  KivoCombobox* combo_;
  QString pendingQuery_;
  quint64 generation_ = 0;
  QList<KivoOption> options_;
  bool loading_ = false;
  std::optional<QString> searchError_;
};

}  // namespace kivo::ui
