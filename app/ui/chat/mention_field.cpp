#include "ui/chat/mention_field.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "kivo/clock.h"
#include "ui/chat/mention_editing_controller.h"
#include "ui/kit/input.h"
#include "ui/kit/overlay_layer.h"
#include "ui/kit/popover_list.h"
#include "ui/kit/text_field.h"
#include "ui/kit/tokens.h"
#include "ui/media/avatar.h"
#include "ui/theme/theme.h"

namespace kivo::ui {

namespace mention_field_detail {

KivoOption personOption(const QWidget* field, const QCborMap& person, int row) {
  KivoOption option;
  option.value = row;
  option.key = QStringLiteral("mention-suggestion-%1").arg(row);
  option.label = JsonValues::text(person, QStringLiteral("name"));
  AvatarLook look;
  look.name = option.label;
  look.avatarUrl = JsonValues::text(person, QStringLiteral("avatar_url"));
  QPointer<const QWidget> themed(field);
  option.leading = KivoVisual([look, themed](QPainter* painter, const QRectF& box) mutable {
    if (!themed) return;
    look.size = box.width();
    paintAvatar(painter, box, look, Theme::of(themed));
  });
  return option;
}

// A dense two-line row: avatar, name, and the note below it when there is one.
KivoOption notedPersonOption(const QWidget* field, const QCborMap& person, int row, const QString& note) {
  KivoOption option;
  option.value = row;
  option.key = QStringLiteral("mention-suggestion-%1").arg(row);
  option.label = JsonValues::text(person, QStringLiteral("name"));
  AvatarLook look;
  look.name = option.label;
  look.avatarUrl = JsonValues::text(person, QStringLiteral("avatar_url"));
  look.size = 24;
  QPointer<const QWidget> themed(field);
  const QString name = option.label;
  option.child = KivoVisual([look, themed, name, note](QPainter* painter, const QRectF& box) {
    if (!themed) return;
    const Theme& theme = Theme::of(themed);
    const QRectF avatar(box.left(), box.center().y() - 12, 24, 24);
    paintAvatar(painter, avatar, look, theme);
    QRectF text = box.adjusted(avatar.width() + 8, 0, 0, 0);
    const QFont nameFont = Theme::font(13);
    const QFontMetricsF nameMetrics(nameFont);
    if (note.isEmpty()) {
      painter->setFont(nameFont);
      painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                        nameMetrics.elidedText(name, Qt::ElideRight, text.width()));
      return;
    }
    const QFont noteFont = Theme::font(11);
    const QFontMetricsF noteMetrics(noteFont);
    const qreal top = text.center().y() - (nameMetrics.height() + noteMetrics.height()) / 2;
    painter->setFont(nameFont);
    painter->drawText(QRectF(text.left(), top, text.width(), nameMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      nameMetrics.elidedText(name, Qt::ElideRight, text.width()));
    painter->save();
    painter->setFont(noteFont);
    painter->setPen(theme.tokensOrDefault().mutedText);
    painter->drawText(QRectF(text.left(), top + nameMetrics.height(), text.width(), noteMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      noteMetrics.elidedText(note, Qt::ElideRight, text.width()));
    painter->restore();
  });
  return option;
}

}  // namespace mention_field_detail

MentionField::MentionField(Params params, QWidget* parent, Clock* clock)
    : KitWidget(parent), params_(std::move(params)), clock_(clock ? clock : Clock::instance()) {
  lookupTimer_ = clock_->createTimer(this);
  lookupTimer_->setSingleShot(true);
  connect(lookupTimer_, &Timer::timeout, this, [this] {
    ++lookupGeneration_;
    async::runDetached(runLookup(this, params_.search, lookupQuery_, lookupGeneration_));
  });
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  buildInput();
  column->addWidget(input_);
  setFocusProxy(input_->focus());
  previous_ = params_.controller ? params_.controller->text() : QString();
  refreshEnvironment(true);
}

MentionField::~MentionField() {
  lookupTimer_->stop();
  // A look-up still running can no longer reach this field.
  ++lookupGeneration_;
  editor()->removeEventFilter(this);
  hideList();
  delete list_.data();
}

void MentionField::buildInput() {
  KivoInput::Params p;
  p.controller = params_.controller;
  p.label = params_.label;
  p.hint = params_.hintText;
  p.enabled = params_.enabled;
  p.capitalization = TextCapitalization::sentences;
  p.minLines = std::max(1, params_.minLines);
  p.maxLines = std::max({2, params_.maxLines, params_.minLines});
  p.showCounter = false;
  p.key = params_.key;
  p.bare = params_.bare;
  p.readOnly = params_.readOnly;
  p.maxLength = params_.maxLength;
  p.fontSize = params_.fontSize;
  p.hintMaxLines = params_.hintMaxLines;
  if (!params_.accessibleLabel.isEmpty()) {
    p.label = params_.accessibleLabel;
    p.showLabel = false;
  }
  p.onChanged = [this](const QString& text) { textEdited(text); };
  if (!input_) {
    input_ = new KivoInput(p, this);
    KitTextArea* area = editor();
    area->installEventFilter(this);
    connect(area, &QPlainTextEdit::cursorPositionChanged, this, [this] { rebuild(); });
  } else {
    input_->setParams(p);
  }
  if (params_.minHeight) editor()->setMinimumHeight(*params_.minHeight);
  if (params_.mentionNames && !highlighter_) {
    auto names = [this] { return params_.mentionNames ? params_.mentionNames() : QStringList(); };
    highlighter_ = new MentionEditingController(editor(), names);
  }
}

void MentionField::setParams(Params params) {
  params_ = std::move(params);
  buildInput();
  if (highlighter_) highlighter_->refresh();
  rebuild();
}

KitTextArea* MentionField::editor() const { return input_->textArea(); }

KivoPopoverList* MentionField::suggestions() const { return list_ && list_->isVisible() ? list_.data() : nullptr; }

EditingValue MentionField::value() const { return MentionEditingController::valueOf(editor()); }

bool MentionField::composing() const { return !value().composing.isEmpty(); }

QList<QCborMap> MentionField::matches() {
  const std::optional<MentionQuery> mention = composer::mentionAt(value());
  if (!mention || dismissed_ || !params_.enabled) return {};
  if (params_.matches) return params_.matches();
  if (!params_.search) {
    QList<QCborMap> found;
    for (const QCborMap& person : params_.people) {
      if (!JsonValues::text(person, QStringLiteral("name")).toLower().contains(mention->query)) continue;
      found.append(person);
      if (found.size() == kMaxMatches) break;
    }
    return found;
  }
  lookUp(mention->query);
  if (resultsQuery_ != mention->query) return {};
  return results_.mid(0, kMaxMatches);
}

void MentionField::lookUp(const QString& query) {
  if (resultsQuery_ == query) return;
  lookupQuery_ = query;
  lookupTimer_->start(kLookupPause);
}

QCoro::Task<> MentionField::runLookup(QPointer<MentionField> self, Search search, QString query,
                                      quint64 generation) {
  QList<QCborMap> found;
  bool failed = false;
  try {
    auto task = search(query);
    found = co_await std::move(task);
  } catch (...) {
    failed = true;
  }
  // Only the newest look-up of a field still shown counts.
  if (!self || self->lookupGeneration_ != generation) co_return;
  if (failed) {
    // The query stays unanswered: the next build asks again after a pause.
    self->results_.clear();
  } else {
    self->resultsQuery_ = query;
    self->results_ = std::move(found);
  }
  self->rebuild();
}

void MentionField::textEdited(const QString& text) {
  // Highlighting again also reports the text; only real edits count. A
  // choice sets `previous_` first and reports itself.
  if (text == previous_) return;
  previous_ = text;
  dismissed_ = false;
  highlight_ = 0;
  if (params_.onChanged) params_.onChanged(text);
  rebuild();
}

void MentionField::choose(QCborMap person) {
  if (params_.choose) {
    highlight_ = 0;
    params_.choose(person);
    return;
  }
  const EditingValue current = value();
  const std::optional<MentionQuery> mention = composer::mentionAt(current);
  static const QRegularExpression separated(QStringLiteral("^[\\s.,!?;:)\\]}]"));
  const qsizetype after = mention ? mention->end : current.selection.end();
  const QString separator = separated.match(QStringView(current.text).mid(after)).hasMatch() ? QString()
                                                                                              : QStringLiteral(" ");
  const QString written = QLatin1Char('@') + JsonValues::text(person, QStringLiteral("name")) + separator;
  const EditingValue next = mention ? composer::insertAtSelection(current, written, mention->start, mention->end)
                                    : composer::insertAtSelection(current, written);
  previous_ = next.text;
  MentionEditingController::apply(editor(), next);
  QPointer<MentionField> self(this);
  if (params_.onPicked) params_.onPicked(person);
  if (!self) return;
  if (highlighter_) highlighter_->refresh();
  if (params_.onChanged) params_.onChanged(next.text);
  if (!self) return;
  highlight_ = 0;
  dismissed_ = true;
  rebuild();
  editor()->setFocus(Qt::OtherFocusReason);
}

bool MentionField::handleKey(QKeyEvent* event, bool overrideOnly) {
  if (composing()) return false;
  const int key = event->key();
  const bool ours = key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Return || key == Qt::Key_Enter ||
                    key == Qt::Key_Tab || key == Qt::Key_Escape;
  if (!ours || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QList<QCborMap> found = matches();
  if (found.isEmpty()) return false;
  if (overrideOnly) return true;
  const int count = int(found.size());
  switch (key) {
    case Qt::Key_Down:
      highlight_ = (std::clamp(highlight_, 0, count - 1) + 1) % count;
      rebuild();
      break;
    case Qt::Key_Up:
      highlight_ = (std::clamp(highlight_, 0, count - 1) + count - 1) % count;
      rebuild();
      break;
    case Qt::Key_Escape:
      dismissed_ = true;
      rebuild();
      break;
    default:
      choose(found[std::clamp(highlight_, 0, count - 1)]);
      break;
  }
  return true;
}

bool MentionField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor()) {
    switch (event->type()) {
      case QEvent::ShortcutOverride:
        // Keys the list handles never reach a window's shortcuts.
        if (handleKey(static_cast<QKeyEvent*>(event), true)) {
          event->accept();
          return true;
        }
        break;
      case QEvent::KeyPress:
        if (handleKey(static_cast<QKeyEvent*>(event), false)) return true;
        break;
      case QEvent::FocusIn:
      case QEvent::FocusOut: {
        QPointer<MentionField> self(this);
        QMetaObject::invokeMethod(
            this, [self] { if (self) self->rebuild(); }, Qt::QueuedConnection);
        break;
      }
      default:
        break;
    }
  } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
    placeList();
  }
  return KitWidget::eventFilter(watched, event);
}

void MentionField::environmentChanged() { rebuild(); }

void MentionField::rebuild() {
  if (!input_) return;
  shown_ = editor()->hasFocus() ? matches() : QList<QCborMap>();
  if (shown_.isEmpty()) {
    hideList();
    return;
  }
  const bool inserting = !list_;
  if (!list_) {
    list_ = new KivoPopoverList({});
    list_->setObjectName(QStringLiteral("mention-suggestions"));
  }
  KivoPopoverList::Params p;
  QList<KivoOption> rows;
  for (int row = 0; row < shown_.size(); ++row)
    rows.append(params_.personNote
                    ? mention_field_detail::notedPersonOption(this, shown_[row], row, params_.personNote(shown_[row]))
                    : mention_field_detail::personOption(this, shown_[row], row));
  p.items = std::move(rows);
  const int active = params_.highlighted ? params_.highlighted() : highlight_;
  p.activeIndex = std::clamp(active, 0, int(shown_.size()) - 1);
  QPointer<MentionField> self(this);
  p.onPick = [self](const KivoOption& option) {
    if (!self) return;
    const int row = option.value.toInt();
    // A copy: choosing rebuilds the shown rows.
    if (row >= 0 && row < self->shown_.size()) self->choose(QCborMap(self->shown_[row]));
  };
  list_->setParams(p);
  OverlayLayer* layer = OverlayLayer::of(this);
  if (inserting || !layer->contains(list_)) {
    OverlayLayer::EntryOptions entry;
    entry.opener = this;
    entry.tapGroup = {editor(), input_->frame()};
    layer->insert(list_, entry);
    followField(true);
  }
  placeList();
}

void MentionField::placeList() {
  if (!list_ || !OverlayLayer::of(this)->contains(list_)) return;
  // Above the whole input, its label included, so the label stays readable.
  QWidget* field = input_;
  QWidget* win = window();
  const QPoint topLeft = field->mapTo(win, QPoint(0, 0));
  const int height = std::min(list_->contentHeight(), params_.maxListHeight);
  list_->setGeometry(topLeft.x(), topLeft.y() - kListGap - height, field->width(), height);
  list_->setVisible(true);
  list_->raise();
  list_->settle();
}

void MentionField::hideList() {
  followField(false);
  if (list_ && list_->parentWidget() && OverlayLayer::of(list_)->contains(list_)) OverlayLayer::of(list_)->remove(list_);
}

void MentionField::followField(bool follow) {
  for (const QPointer<QWidget>& w : followed_)
    if (w) w->removeEventFilter(this);
  followed_.clear();
  if (!follow) return;
  // The field's moves reach the list through the field and its ancestors.
  for (QWidget* w = input_; w; w = w->parentWidget()) {
    w->installEventFilter(this);
    followed_.append(w);
    if (w->isWindow()) break;
  }
}

}  // namespace kivo::ui
