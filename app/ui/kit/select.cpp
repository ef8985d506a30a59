#include "ui/kit/select.h"

#include "ui/kit/input.h"
#include "ui/kit/combobox.h"
#include "ui/kit/form.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

namespace kivo::ui {

namespace {
bool sameSelectValue(const QVariant& a, const QVariant& b) { return a.isValid() == b.isValid() && a == b; }
}  // namespace

// ---- KivoKitSelect ----

KivoKitSelect::KivoKitSelect(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  combo_ = new KivoCombobox({}, this);
  column->addWidget(combo_);
  setSizePolicy(combo_->sizePolicy());
  setFocusProxy(combo_);
  rebuild();
  refreshEnvironment(true);
}

void KivoKitSelect::setParams(Params params) {
  params_ = std::move(params);
  rebuild();
}

void KivoKitSelect::rebuild() {
  const QList<KivoOption>& options = params_.options;
  const bool newOptions = !options.isSharedWith(foldedFor_) || folded_.size() != options.size();
  if (newOptions) {
    // Labels are folded once per list, not once per keystroke.
    foldedFor_ = options;
    folded_.clear();
    folded_.reserve(options.size());
    hasAbsent_ = false;
    anyLeading_ = false;
    for (const KivoOption& o : options) {
      folded_.append(select::kivoFoldChoice(o.label));
      hasAbsent_ = hasAbsent_ || !o.value.isValid();
      anyLeading_ = anyLeading_ || bool(o.leading);
    }
    fullList_ = {};
    fullListValid_ = false;
  }
  if (newOptions || !sameSelectValue(chosenFor_, params_.value)) {
    chosenFor_ = params_.value;
    chosen_ = -1;
    for (int i = 0; i < options.size(); ++i) {
      if (sameSelectValue(options[i].value, params_.value)) {
        chosen_ = i;
        break;
      }
    }
  }
  // The shown options: the none entry and every option while the query is
  // empty, else the options whose folded label holds the folded query.
  const QString query = select::kivoFoldChoice(query_.trimmed());
  KivoOptionList shown;
  if (query.isEmpty()) {
    // Kept between rebuilds: the same list again is no news to the combobox.
    const bool none = params_.hintText.has_value() && !hasAbsent_;
    const std::optional<QString> noneLabel = none ? params_.hintText : std::nullopt;
    if (!fullListValid_ || fullListHint_ != noneLabel) {
      QList<KivoOption> head;
      if (none) {
        KivoOption entry;
        entry.label = *params_.hintText;
        head.append(entry);
      }
      fullList_ = KivoOptionList::view(options, std::nullopt, head);
      fullListHint_ = noneLabel;
      fullListValid_ = true;
    }
    shown = fullList_;
  } else {
    // A filtered view: an index per match, no option copied.
    QList<int> rows;
    for (qsizetype i = 0; i < options.size(); ++i)
      if (folded_[i].contains(query)) rows.append(int(i));
    shown = KivoOptionList::view(options, std::move(rows));
  }

  KivoCombobox::Params p;
  p.label = params_.label;
  p.selectedLabel = chosen_ >= 0 ? options[chosen_].label : QString();
  p.value = params_.value;
  p.options = std::move(shown);
  p.onSearch = [this](const QString& text) {
    query_ = text;
    rebuild();
  };
  if (params_.onChanged) {
    p.onChanged = [this](const KivoOption& o) {
      if (auto fn = params_.onChanged) fn(o.value);
    };
  }
  p.hintText = params_.hintText;
  p.hint = params_.hint;
  p.error = params_.error;
  p.loading = false;
  p.required = false;
  // Judged on every option, so it does not change while the user types.
  p.searchable = options.size() > kReadOnlyMaxOptions || anyLeading_;
  p.dropdown = true;
  if (chosen_ >= 0) p.leading = options[chosen_].leading;
  p.footer = params_.footer;
  combo_->setParams(std::move(p));
}

// ---- KivoSelect ----

KivoSelect::KivoSelect(Params params, QWidget* parent) : KitWidget(parent) {
  holder_ = new QWidget(this);
  holder_->hide();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  select_ = new KivoKitSelect({}, this);
  column->addWidget(select_);
  setFocusProxy(select_);
  setParams(std::move(params));
  refreshEnvironment(true);
}

KivoCombobox* KivoSelect::combobox() const { return select_->combobox(); }

void KivoSelect::setParams(Params params) {
  QSet<QWidget*> kept;
  for (const KivoMenuItem& item : params.items)
    if (item.child) kept.insert(item.child);
  for (const KivoMenuItem& item : params_.items)
    if (item.child && !kept.contains(item.child)) delete item.child;
  for (QWidget* child : kept)
    if (child->parentWidget() != holder_) child->setParent(holder_);
  params_ = std::move(params);
  setObjectName(params_.key);
  rebuild();
}

QList<KivoOption> KivoSelect::optionsOf(const QList<KivoMenuItem>& items) {
  QList<KivoOption> out;
  out.reserve(items.size());
  for (const KivoMenuItem& item : items) {
    KivoOption o;
    o.value = item.value;
    o.label = input::choiceText(item.child);
    // A plain text child draws as the row's label (the same text in the
    // row's style); any other view is drawn in place of the label.
    if (item.child && !qobject_cast<QLabel*>(item.child)) o.child = KivoVisual::widget(item.child);
    o.disabled = !item.enabled;
    out.append(o);
  }
  return out;
}

int KivoSelect::collapsedWidth(const QList<KivoMenuItem>& items) {
  // Theme::font applies the user's text scale.
  const QFontMetricsF fm(Theme::font(13));
  qreal width = 64;
  for (const KivoMenuItem& item : items) width = std::max(width, fm.horizontalAdvance(input::choiceText(item.child)) + kCollapsedChrome);
  return int(std::ceil(std::clamp<qreal>(width, 64, 240)));
}

void KivoSelect::rebuild() {
  KivoKitSelect::Params p;
  p.value = params_.value;
  p.options = optionsOf(params_.items);
  p.onChanged = params_.onChanged;
  p.label = params_.label;
  p.hintText = params_.hintText;
  p.hint = params_.hint;
  p.error = params_.error;
  select_->setParams(std::move(p));
  if (params_.isExpanded) {
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    setFixedWidth(collapsedWidth(params_.items));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
}

void KivoSelect::environmentChanged() {
  if (!params_.isExpanded) setFixedWidth(collapsedWidth(params_.items));
}

// ---- KivoSelectFormField ----

KivoSelectFormField::KivoSelectFormField(Params params, QWidget* parent)
    : KitWidget(parent), params_(std::move(params)) {
  holder_ = new QWidget(this);
  holder_->hide();
  adopt(params_.decoration.label);
  adopt(params_.hint);
  value_ = params_.initialValue.isValid() ? params_.initialValue : params_.value;
  select_ = new KivoSelect({});
  KitFormField::Params fp;
  fp.control = select_;
  fp.value = [this] { return value_; };
  fp.setValue = [this](const QVariant& v) {
    value_ = v;
    rebuild();
  };
  fp.initialValue = value_;
  fp.validator = [this](const QVariant& v) { return params_.validator ? params_.validator(v) : QString(); };
  fp.showError = [this](const QString& error) {
    error_ = error.isEmpty() ? std::nullopt : std::optional<QString>(error);
    rebuild();
  };
  formField_ = new KitFormField(fp, this);
  setFocusProxy(select_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(formField_);
  setObjectName(params_.key);
  rebuild();
  refreshEnvironment(true);
}

void KivoSelectFormField::adopt(QWidget* view) {
  if (view && view->parentWidget() != holder_) view->setParent(holder_);
}

void KivoSelectFormField::setParams(Params next) {
  for (QWidget* old : {params_.decoration.label, params_.hint})
    if (old && old != next.decoration.label && old != next.hint) delete old;
  adopt(next.decoration.label);
  adopt(next.hint);
  const bool newInitial = !sameSelectValue(params_.initialValue, next.initialValue);
  params_ = std::move(next);
  // A new initial value replaces the user's choice; the same one keeps it.
  if (newInitial) value_ = params_.initialValue;
  formField_->setInitialValue(params_.initialValue.isValid() ? params_.initialValue : params_.value);
  setObjectName(params_.key);
  rebuild();
}

void KivoSelectFormField::rebuild() {
  const KivoDecoration& d = params_.decoration;
  KivoSelect::Params p;
  p.items = params_.items;
  p.value = value_;
  p.isExpanded = true;
  if (d.labelText) p.label = *d.labelText;
  else if (d.label) p.label = input::choiceText(d.label);
  p.hintText = params_.hint ? std::optional<QString>(input::choiceText(params_.hint)) : d.hintText;
  p.hint = d.helperText;
  p.error = error_ ? error_ : d.errorText;
  if (params_.onChanged) {
    p.onChanged = [this](const QVariant& v) {
      value_ = v;
      QPointer<KivoSelectFormField> self(this);
      formField_->didChange();  // the enclosing form hears of the choice before the owner does
      if (!self) return;
      rebuild();
      if (auto fn = params_.onChanged) fn(v);
    };
  }
  select_->setParams(std::move(p));
}

}  // namespace kivo::ui
