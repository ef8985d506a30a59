#include "features/search/chat_search_results.h"

#include <QAccessible>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/api/json_values.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "features/search/search_category_tabs.h"
#include "features/search/search_highlight.h"
#include "features/search/search_snippet.h"
#include "ui/kit/app_navigation.h"
#include "ui/kit/decorative.h"
#include "ui/kit/controls.h"
#include "ui/kit/divider.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/notices.h"
#include "ui/kit/table_lazy.h"
#include "ui/kit/tokens.h"
#include "ui/media/avatar.h"
#include "ui/media/conversation_avatar.h"
#include "ui/theme/icons.h"

namespace kivo::ui {

namespace chat_search_results_detail {

constexpr int kTintMs = 200;
constexpr int kSpinnerSize = 16;
const QString kSeparator = QStringLiteral(" · ");

// A small turning arc while a row opens.
class ChatSearchSpinner : public KitWidget {
 public:
  explicit ChatSearchSpinner(QWidget* parent) : KitWidget(parent) {
    setFixedSize(kSpinnerSize, kSpinnerSize);
    hideFromAccessibility(this);
    auto* turn = new QVariantAnimation(this);
    turn->setStartValue(0.0);
    turn->setEndValue(360.0);
    turn->setDuration(900);
    turn->setLoopCount(-1);
    connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      angle_ = v.toReal();
      update();
    });
    turn->start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme().scheme.primary, 2, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.drawArc(box, int(-angle_ * 16), 270 * 16);
  }

 private:
  qreal angle_ = 0;
};

QString authorName(const QCborMap& record) {
  const QString name = JsonValues::text(JsonValues::obj(record, QStringLiteral("author")), QStringLiteral("name"));
  return name.isEmpty() ? i18n::text(QStringLiteral("chat.unknown")) : name;
}

}  // namespace chat_search_results_detail

using namespace chat_search_results_detail;

namespace chat_search_results {

QString countLine(int count, bool limited) {
  const QString key = limited       ? QStringLiteral("search.limited")
                      : count == 1 ? QStringLiteral("search.results.one")
                                   : QStringLiteral("search.results.other");
  return Translations::current()(key, QCborMap{{QStringLiteral("count"), count}});
}

QString title(ChatSearchCategory category, const QCborMap& record, bool inConversation) {
  switch (category) {
    case ChatSearchCategory::people:
      return JsonValues::text(record, QStringLiteral("name"));
    case ChatSearchCategory::groups:
      return JsonValues::text(record, QStringLiteral("title"));
    case ChatSearchCategory::messages:
      break;
  }
  if (inConversation) return authorName(record);
  const QString conversation = JsonValues::text(record, QStringLiteral("conversation_title"));
  return conversation.isEmpty() ? i18n::text(QStringLiteral("search.conversation")) : conversation;
}

QString details(ChatSearchCategory category, const QCborMap& record, bool inConversation, qint64 userId) {
  QStringList parts;
  switch (category) {
    case ChatSearchCategory::messages: {
      if (!inConversation) parts.append(authorName(record));
      const QDateTime at =
          QDateTime::fromString(JsonValues::text(record, QStringLiteral("created_at")), Qt::ISODateWithMs);
      if (at.isValid()) parts.append(QLocale().toString(at.toLocalTime(), QStringLiteral("d MMM · HH:mm")));
      if (JsonValues::number(record, QStringLiteral("parent_message_id")) > 0)
        parts.append(i18n::text(QStringLiteral("search.threadReply")));
      break;
    }
    case ChatSearchCategory::groups:
      parts.append(i18n::text(JsonValues::flag(record, QStringLiteral("is_member")) ? QStringLiteral("search.joined")
                                                                                      : QStringLiteral("search.openGroup")));
      if (record.contains(QStringLiteral("member_count")))
        parts.append(Translations::current()(
            QStringLiteral("chat.memberCount"),
            QCborMap{{QStringLiteral("count"), JsonValues::number(record, QStringLiteral("member_count"))}}));
      break;
    case ChatSearchCategory::people:
      parts.append(i18n::text(JsonValues::number(record, QStringLiteral("id")) == userId
                                  ? QStringLiteral("search.selfNote")
                                  : QStringLiteral("search.messagePerson")));
      break;
  }
  return parts.join(kSeparator);
}

}  // namespace chat_search_results

// ---- One row ------------------------------------------------------------------

ChatSearchResultRow::ChatSearchResultRow(Params params, QWidget* parent) : KitWidget(parent), params_(std::move(params)) {
  const bool desktop = theme::desktopLayout(this);
  const qreal avatarSize = desktop ? 28 : 36;
  const QCborMap& record = params_.record;
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(chat_search_results::title(params_.category, record, params_.inConversation));

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(12);
  QWidget* avatar = nullptr;
  if (params_.category == ChatSearchCategory::groups) {
    ConversationAvatarLook look;
    look.conversation = record;
    look.conversation.insert(QStringLiteral("title"), JsonValues::text(record, QStringLiteral("title")));
    look.conversation.insert(QStringLiteral("type"), QStringLiteral("channel"));
    look.size = avatarSize;
    avatar = new ConversationAvatar(look, this);
  } else {
    const QCborMap person = params_.category == ChatSearchCategory::messages
                                ? JsonValues::obj(record, QStringLiteral("author"))
                                : record;
    AvatarLook look;
    look.name = JsonValues::text(person, QStringLiteral("name"));
    look.avatarUrl = JsonValues::text(person, QStringLiteral("avatar_url"));
    look.size = avatarSize;
    avatar = new KivoAvatar(look, this);
  }
  avatar->setObjectName(QStringLiteral("search-result-avatar"));
  row->addWidget(avatar, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  const TextTheme& type = theme().text;
  TextStyle titleStyle = type.bodyMedium;
  titleStyle.weight = 600;
  auto* title = new SearchHighlight(
      {chat_search_results::title(params_.category, record, params_.inConversation), params_.query, titleStyle, 2}, this);
  title->setObjectName(QStringLiteral("search-result-title"));
  texts->addWidget(title);
  QString snippetSource;
  if (params_.category == ChatSearchCategory::messages) snippetSource = JsonValues::text(record, QStringLiteral("body"));
  if (params_.category == ChatSearchCategory::groups) snippetSource = JsonValues::text(record, QStringLiteral("topic"));
  if (!snippetSource.trimmed().isEmpty()) {
    auto* snippet = new SearchHighlight(
        {search::searchSnippet(snippetSource, params_.query), params_.query, type.bodyMedium, 3}, this);
    snippet->setObjectName(QStringLiteral("search-result-snippet"));
    texts->addWidget(snippet);
  }
  auto* details = new Label(
      chat_search_results::details(params_.category, record, params_.inConversation, params_.userId), this);
  details->setObjectName(QStringLiteral("search-result-details"));
  details->setTextStyle(type.bodySmall, tokens().mutedText);
  details->setWordWrap(true);
  texts->addWidget(details);
  row->addLayout(texts, 1);

  if (params_.opening) {
    spinner_ = new ChatSearchSpinner(this);
    spinner_->setObjectName(QStringLiteral("search-result-spinner"));
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
  }

  tint_ = params_.opened ? 1 : 0;
  tintAnimation_ = new QVariantAnimation(this);
  tintAnimation_->setDuration(kTintMs);
  connect(tintAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    tint_ = v.toReal();
    update();
  });
  refreshEnvironment(true);
}

void ChatSearchResultRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor accent = theme().scheme.primary;
  if (tint_ > 0) p.fillRect(rect(), withOpacity(accent, kOpenedOpacity * tint_));
  if (hovered_ && params_.enabled) p.fillRect(rect(), tokens().subtleFill);
  if (hasFocus()) {
    p.setPen(QPen(tokens().focusRing, 2));
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
}

void ChatSearchResultRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  if (!params_.enabled) return;
  if (auto fn = params_.onTap) fn();
}

void ChatSearchResultRow::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
      params_.enabled) {
    if (auto fn = params_.onTap) fn();
    return;
  }
  KitWidget::keyPressEvent(event);
}

void ChatSearchResultRow::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void ChatSearchResultRow::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

// ---- The pane -------------------------------------------------------------------

ChatSearchResults::ChatSearchResults(ChatSearchController* controller, OnOpen onOpen, QWidget* parent)
    : KitWidget(parent), controller_(controller), onOpen_(std::move(onOpen)) {
  setObjectName(QStringLiteral("chat-search-results"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  const bool scoped = controller && controller->conversationId();
  if (!scoped) {
    SearchCategoryTabs::Params tabs;
    tabs.categories = chat_search::categories();
    tabs.onSelect = [this](ChatSearchCategory category) {
      if (controller_) controller_->selectCategory(category);
    };
    tabs_ = new SearchCategoryTabs(tabs, this);
    auto* tabsBox = new QWidget(this);
    auto* tabsRow = new QVBoxLayout(tabsBox);
    tabsRow->setContentsMargins(12, 8, 12, 8);
    tabsRow->addWidget(tabs_);
    column_->addWidget(tabsBox);
  }
  busy_ = new KivoBusyBar(this, controller && controller->session() ? controller->session()->clock() : nullptr);
  column_->addWidget(busy_);
  openNotice_ = new Notice({}, this);
  openNotice_->setObjectName(QStringLiteral("search-open-error"));
  column_->addWidget(openNotice_);

  failure_ = new QWidget(this);
  failure_->setObjectName(QStringLiteral("search-failure"));
  auto* failureColumn = new QVBoxLayout(failure_);
  failureColumn->setContentsMargins(24, 24, 24, 24);
  failureColumn->setSpacing(8);
  failureColumn->addStretch(1);
  auto* failureIcon = new IconView(QStringLiteral("error"), 32, tokens().mutedText, failure_);
  failureColumn->addWidget(failureIcon, 0, Qt::AlignHCenter);
  failureTitle_ = new Label(QString(), failure_);
  failureTitle_->setObjectName(QStringLiteral("search-failure-title"));
  failureTitle_->setAlignment(Qt::AlignHCenter);
  failureTitle_->setWordWrap(true);
  failureColumn->addWidget(failureTitle_);
  failureText_ = new Label(QString(), failure_);
  failureText_->setObjectName(QStringLiteral("search-failure-text"));
  failureText_->setAlignment(Qt::AlignHCenter);
  failureText_->setWordWrap(true);
  failureColumn->addWidget(failureText_);
  retry_ = new KitButton(QStringLiteral("search.tryAgain"), KitButton::Variant::Outlined, failure_);
  retry_->setObjectName(QStringLiteral("search-try-again"));
  connect(retry_, &KitButton::clicked, this, [this] {
    if (controller_) controller_->retry();
  });
  failureColumn->addWidget(retry_, 0, Qt::AlignHCenter);
  failureColumn->addStretch(1);
  column_->addWidget(failure_, 1);

  countStrip_ = new QWidget(this);
  countStrip_->setAutoFillBackground(true);
  auto* countRow = new QHBoxLayout(countStrip_);
  countRow->setContentsMargins(16, 6, 16, 6);
  count_ = new Label(QString(), countStrip_);
  count_->setObjectName(QStringLiteral("search-count"));
  count_->setWordWrap(true);
  countRow->addWidget(count_);
  column_->addWidget(countStrip_);

  searching_ = new Label(QString(), this);
  searching_->setObjectName(QStringLiteral("search-searching"));
  searching_->setAlignment(Qt::AlignCenter);
  searching_->setWordWrap(true);
  searching_->setContentsMargins(16, 24, 16, 24);
  column_->addWidget(searching_);

  empty_ = new EmptyState({}, this);
  empty_->setObjectName(QStringLiteral("search-empty"));
  column_->addWidget(empty_, 1);

  list_ = new KivoLazyColumn(this);
  list_->setObjectName(QStringLiteral("search-results-list"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setBuilder([this](int index, int) -> QWidget* {
    if (index < 0 || index >= shown_.size()) return new QWidget;
    auto* item = new QWidget;
    auto* itemColumn = new QVBoxLayout(item);
    itemColumn->setContentsMargins(0, 0, 0, 0);
    itemColumn->setSpacing(0);
    if (index > 0) itemColumn->addWidget(new KitDivider(0, 0.6, item));
    itemColumn->addWidget(result(shown_.at(index), item));
    return item;
  });
  column_->addWidget(list_, 1);

  if (controller_) connect(controller_, &ChatSearchController::changed, this, &ChatSearchResults::rebuild);
  TranslationsScope::watch(this, [this] {
    listKey_.clear();
    rebuild();
  });
  rebuild();
  refreshEnvironment(true);
}

ChatSearchResults::~ChatSearchResults() = default;

QWidget* ChatSearchResults::result(const QCborMap& record, QWidget* parent) {
  ChatSearchResultRow::Params p;
  ChatSearchController* c = controller_;
  p.record = record;
  if (c) {
    p.category = c->category();
    p.query = c->query();
    p.inConversation = c->conversationId().has_value();
    p.userId = c->session() ? c->session()->userId() : 0;
    const QString key = c->resultKey(record);
    p.opened = key == c->openedKey();
    p.opening = key == c->openingKey();
    p.enabled = c->openingKey().isEmpty();
  }
  p.onTap = [this, record] { openRecord(record); };
  auto* row = new ChatSearchResultRow(p, parent);
  row->setObjectName(QStringLiteral("search-result-") + (c ? c->resultKey(record) : QString()));
  return row;
}

QCoro::Task<> ChatSearchResults::openRecord(QCborMap record) {
  ChatSearchController* c = controller_;
  if (!c || !c->openingKey().isEmpty()) co_return;
  const QPointer<ChatSearchResults> self(this);
  auto task = c->open(std::move(record));
  const std::optional<ChatSearchDestination> destination = co_await std::move(task);
  // Only a pane still shown hands the conversation on.
  if (!self || !destination || !self->isVisible()) co_return;
  if (auto fn = self->onOpen_) fn(*destination);
}

void ChatSearchResults::environmentChanged() {
  QPalette strip = countStrip_->palette();
  strip.setColor(QPalette::Window, theme().scheme.surface);
  countStrip_->setPalette(strip);
  count_->setTextStyle(theme().text.bodySmall, tokens().mutedText);
  failureText_->setTextStyle(theme().text.bodySmall, tokens().mutedText);
  TextStyle titleStyle = theme().text.titleSmall;
  titleStyle.weight = 600;
  failureTitle_->setTextStyle(titleStyle);
  searching_->setTextStyle(theme().text.bodyMedium, tokens().mutedText);
}

void ChatSearchResults::rebuild() {
  ChatSearchController* c = controller_;
  if (!c) return;
  const ChatSearchCategory category = c->category();
  const QString name = chat_search::categoryName(category);
  if (tabs_) {
    SearchCategoryTabs::Params tabs = tabs_->params();
    if (tabs.selected != category) {
      tabs.selected = category;
      tabs_->setParams(tabs);
    }
  }
  const bool loading = c->loading();
  busy_->setVisible(loading);

  const QString openError = c->openError();
  openNotice_->setVisible(!openError.isEmpty());
  if (!openError.isEmpty() && openNotice_->params().message != openError) {
    Notice::Params notice;
    notice.message = openError;
    openNotice_->setParams(notice);
  }

  const QString error = c->error();
  const bool failed = !error.isEmpty();
  failure_->setVisible(failed);
  if (failed) {
    failureTitle_->setText(i18n::text(QStringLiteral("search.unable.") + name));
    failureText_->setText(i18n::text(error));
  }
  const QList<QCborMap> results = failed ? QList<QCborMap>() : c->results();
  countStrip_->setVisible(!failed && !loading);
  if (!failed && !loading) count_->setText(chat_search_results::countLine(int(results.size()), c->limited()));
  searching_->setVisible(!failed && loading);
  if (loading) searching_->setText(i18n::text(QStringLiteral("search.searching.") + name));
  const bool none = !failed && !loading && results.isEmpty();
  empty_->setVisible(none);
  if (none) {
    EmptyState::Params empty;
    empty.title = i18n::text(QStringLiteral("search.none.") + name);
    empty.message = i18n::text(QStringLiteral("search.noneHint.") + name);
    empty.search = true;
    empty_->setParams(empty);
  }
  const bool listed = !failed && !results.isEmpty();
  list_->setVisible(listed);
  // A new category or query starts the list at the top; anything else
  // (the row being opened, the one opened last) redraws the rows in place.
  const QString key = name + QLatin1Char('\n') + c->query();
  shown_ = results;
  if (key != listKey_ || list_->count() != shown_.size()) {
    listKey_ = key;
    list_->setCount(int(shown_.size()));
    list_->scrollToItem(0);
  } else {
    list_->refresh();
  }
}

}  // namespace kivo::ui
