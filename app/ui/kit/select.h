#pragma once
// The kit's single-choice selects.
//
// `KivoKitSelect` runs a drop-down combobox over a fixed list of options and
// narrows it itself: the typed query and each option's label are folded
// (`select::kivoFoldChoice`) and the options whose folded label contains the
// folded query are shown. With a placeholder it adds a none entry (absent
// value) that clears the choice.
//
// `KivoSelect` turns menu items (a value, a child view, an enabled flag)
// into options for the kit select; `KivoSelectFormField` puts it into a
// `KitForm`, which validates and resets it.
#include "app_export.h"
#include "ui/kit/choice_fold.h"
#include "ui/kit/kit_widget.h"
#include "ui/kit/selection.h"

#include <QPointer>
#include <optional>

namespace kivo::ui {

class KivoCombobox;
class KitFormField;

class KIVO_APP_EXPORT KivoKitSelect : public KitWidget {
  Q_OBJECT
 public:
  // More options than this make the field searchable (typing filters).
  static constexpr int kReadOnlyMaxOptions = 6;
  struct Params {
    QVariant value;  // invalid = nothing chosen
    QList<KivoOption> options;
    std::function<void(const QVariant&)> onChanged;  // the select is disabled when absent
    QString label;
    std::optional<QString> hintText;  // placeholder, and the label of the none entry
    std::optional<QString> hint;
    std::optional<QString> error;
    std::optional<KivoSelectFooter> footer;
  };
  explicit KivoKitSelect(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }

  // The text last typed into the field (emptied by every opening).
  QString query() const { return query_; }
  KivoCombobox* combobox() const { return combo_; }

 private:
  void rebuild();
  Params params_;
  QString query_;
  KivoCombobox* combo_;
  // Derived from the options, recomputed only when they change.
  QList<KivoOption> foldedFor_;
  QStringList folded_;
  KivoOptionList fullList_;  // every option, after the none entry when it applies
  bool hasAbsent_ = false;
  bool anyLeading_ = false;
  std::optional<QString> fullListHint_;
  bool fullListValid_ = false;
  int chosen_ = -1;
  QVariant chosenFor_;
};

// One entry of a `KivoSelect`. The child is owned by the select; its plain
// text (`input::choiceText`) is the option's label.
struct KIVO_APP_EXPORT KivoMenuItem {
  QVariant value;
  QWidget* child = nullptr;
  bool enabled = true;
};

class KIVO_APP_EXPORT KivoSelect : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QList<KivoMenuItem> items;
    std::function<void(const QVariant&)> onChanged;  // none: read-only
    QVariant value;
    QString label;
    std::optional<QString> hintText;
    std::optional<QString> hint;
    std::optional<QString> error;
    bool isExpanded = true;  // fill the width; else as wide as the longest option
    QString key;             // the select's object name
  };
  explicit KivoSelect(Params params, QWidget* parent = nullptr);
  // Children of items passed again are kept; the others are deleted.
  void setParams(Params params);
  const Params& params() const { return params_; }

  // Width of a select that is not expanded: the widest option text at 13 px
  // plus the field's own padding and chevron, within 64..240. (A flat 32 for
  // them cut the text short: "Urgent" showed as "Urge".)
  static int collapsedWidth(const QList<KivoMenuItem>& items);
  // Horizontal room the collapsed field needs beside its text: the box's
  // padding on both sides, the chevron and the text field's own margin.
  static constexpr int kCollapsedChrome = 2 * (2 + 8) + 28 + 4;
  // The options the items become.
  static QList<KivoOption> optionsOf(const QList<KivoMenuItem>& items);

  KivoKitSelect* kitSelect() const { return select_; }
  KivoCombobox* combobox() const;

 protected:
  void environmentChanged() override;

 private:
  void rebuild();
  Params params_;
  QWidget* holder_;  // keeps the items' children, never shown
  KivoKitSelect* select_;
};

// What a select form field shows around its select.
struct KIVO_APP_EXPORT KivoDecoration {
  std::optional<QString> labelText;
  QWidget* label = nullptr;  // its plain text, when there is no labelText; owned by the field
  std::optional<QString> hintText;
  std::optional<QString> helperText;
  std::optional<QString> errorText;
};

class KIVO_APP_EXPORT KivoSelectFormField : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QList<KivoMenuItem> items;
    std::function<void(const QVariant&)> onChanged;  // none: read-only
    KivoDecoration decoration;
    QWidget* hint = nullptr;  // placeholder view; its plain text is used; owned by the field
    QVariant initialValue;
    QVariant value;  // the starting value when there is no initialValue
    // An error text (or key) for the value; empty when valid. Run when the
    // enclosing form validates.
    std::function<QString(const QVariant&)> validator;
    QString key;
  };
  explicit KivoSelectFormField(Params params, QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }

  QVariant value() const { return value_; }
  KivoSelect* select() const { return select_; }
  KitFormField* formField() const { return formField_; }

 private:
  void rebuild();
  void adopt(QWidget* view);
  Params params_;
  QWidget* holder_;
  KivoSelect* select_;
  KitFormField* formField_;
  QVariant value_;
  std::optional<QString> error_;
};

}  // namespace kivo::ui
