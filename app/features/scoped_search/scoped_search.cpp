#include "features/scoped_search/scoped_search.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/i18n/text.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "features/search/chat_search_results.h"
#include "ui/kit/controls.h"
#include "ui/kit/divider.h"
#include "ui/kit/environment.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/modal.h"
#include "ui/kit/tokens.h"

namespace kivo::ui {

namespace scoped_search {

int resultsHeight(int count, bool failedOrEmpty, qreal textScale) {
  if (failedOrEmpty) return 200;
  const qreal natural = count * 128 * textScale + 48;
  return int(std::clamp<qreal>(std::round(natural), 176, 440));
}

QCoro::Task<std::optional<ChatSearchDestination>> searchConversation(QWidget* context, Session* session,
                                                                     qint64 conversationId) {
  const QPointer<Session> s(session);
  const auto builder = [s, conversationId]() -> QWidget* {
    KivoModal::Params frame;
    frame.width = kWidth;
    frame.body = new ScopedSearch(s, conversationId);
    auto* modal = new KivoModal(frame);
    modal->setObjectName(QStringLiteral("conversation-search-panel"));
    return modal;
  };
  auto shown = modal::showKivoDialog(context, builder);
  const QVariant result = co_await std::move(shown);
  if (!result.canConvert<ChatSearchDestination>()) co_return std::nullopt;
  co_return result.value<ChatSearchDestination>();
}

}  // namespace scoped_search

ScopedSearch::ScopedSearch(Session* session, qint64 conversationId, QWidget* parent)
    : KitWidget(parent), session_(session), conversationId_(conversationId) {
  setObjectName(QStringLiteral("conversation-search"));
  text_ = new TextController(QString(), this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  title_ = new Label(i18n::text(QStringLiteral("chat.searchPlaceholder")), this);
  title_->setObjectName(QStringLiteral("conversation-search-title"));
  title_->setWordWrap(true);
  header->addWidget(title_, 1);
  close_ = new KitIconButton({QStringLiteral("close"), QStringLiteral("search.close"), {}}, this);
  close_->setObjectName(QStringLiteral("conversation-search-close"));
  connect(close_, &KitIconButton::clicked, this, [this] { modal::closeDialog(this); });
  header->addWidget(close_, 0, Qt::AlignTop);
  column->addLayout(header);

  KivoInput::Params field;
  field.controller = text_;
  field.hint = i18n::text(QStringLiteral("search.messages"));
  field.showLabel = false;
  field.showCounter = false;
  field.prefixIcon = QStringLiteral("search");
  field.autofocus = true;
  field.key = QStringLiteral("conversation-search-input");
  input_ = new KivoInput(field, this);
  column->addWidget(input_);
  connect(text_, &TextController::changed, this, [this] { controller()->setQuery(text_->text()); });

  column->addWidget(new KitDivider(0, 1.0, this));

  hint_ = new Label(i18n::text(QStringLiteral("search.scopedHint")), this);
  hint_->setObjectName(QStringLiteral("conversation-search-hint"));
  hint_->setWordWrap(true);
  column->addWidget(hint_);

  resultsBox_ = new QWidget(this);
  resultsBox_->setObjectName(QStringLiteral("conversation-search-results"));
  auto* box = new QVBoxLayout(resultsBox_);
  box->setContentsMargins(0, 0, 0, 0);
  results_ = new ChatSearchResults(controller(), [this](const ChatSearchDestination& destination) {
    modal::closeDialog(this, QVariant::fromValue(destination));
  }, resultsBox_);
  box->addWidget(results_);
  column->addWidget(resultsBox_);

  connect(controller(), &ChatSearchController::changed, this, &ScopedSearch::rebuild);
  TranslationsScope::watch(this, [this] {
    title_->setText(i18n::text(QStringLiteral("chat.searchPlaceholder")));
    hint_->setText(i18n::text(QStringLiteral("search.scopedHint")));
    KivoInput::Params field = input_->params();
    field.hint = i18n::text(QStringLiteral("search.messages"));
    input_->setParams(field);
  });
  connect(LayoutEnvironment::instance(), &LayoutEnvironment::changed, this, &ScopedSearch::rebuild);
  rebuild();
  refreshEnvironment(true);
}

ScopedSearch::~ScopedSearch() {
  if (controller_) controller_->dispose();
}

ChatSearchController* ScopedSearch::controller() {
  if (!controller_) controller_ = new ChatSearchController(session_, conversationId_, this);
  return controller_;
}

void ScopedSearch::environmentChanged() {
  title_->setTextStyle(TextStyle{16, 600});
  hint_->setTextStyle(theme().text.bodyMedium, tokens().mutedText);
}

void ScopedSearch::showEvent(QShowEvent* event) {
  KitWidget::showEvent(event);
  if (QWidget* editor = input_->focus()) editor->setFocus(Qt::OtherFocusReason);
}

void ScopedSearch::rebuild() {
  ChatSearchController* c = controller();
  const bool querying = c->active();
  hint_->setVisible(!querying);
  resultsBox_->setVisible(querying);
  if (!querying) return;
  const bool failedOrEmpty = !c->error().isEmpty() || (!c->loading() && c->results().isEmpty());
  resultsBox_->setFixedHeight(scoped_search::resultsHeight(int(c->results().size()), failedOrEmpty,
                                                           LayoutEnvironment::instance()->textScale()));
}

}  // namespace kivo::ui
