#include "features/calendar/calendar_members_page.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include "core/api/json_values.h"
#include "core/calendar/calendar_members_state.h"
#include "core/calendar/calendar_settings_state.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "ui/kit/content_card.h"
#include "ui/kit/controls.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/page_list.h"
#include "ui/kit/select.h"
#include "ui/shell/page_bar.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace calendar_members_page_detail {

const QStringList kRoles{QStringLiteral("viewer"), QStringLiteral("editor")};
constexpr int kMenuEntryHeight = 48;

void clearBox(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
}

QList<ui::KivoMenuItem> roleItems(const Translations& t) {
  QList<ui::KivoMenuItem> items;
  for (const QString& role : kRoles) items.append({role, new ui::Label(CalendarSettingsState::roleLabel(role, t))});
  return items;
}

QString pageTitle(const QCborMap& calendar, const Translations& t) {
  return t(QStringLiteral("calendar.settings.membersTitle"),
           QCborMap{{QStringLiteral("name"), JsonValues::text(calendar, QStringLiteral("name"))}});
}

}  // namespace calendar_members_page_detail

CalendarMembersScreen::CalendarMembersScreen(Session* session, QCborMap calendar, QWidget* parent)
    : ui::KitWidget(parent) {
  namespace detail = calendar_members_page_detail;
  setObjectName(QStringLiteral("calendar-members"));
  state_ = new CalendarMembersState(session ? session->client() : nullptr, calendar, this);
  const Translations& t = TranslationsScope::of(this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = ui::navigation::kivoPageBar({detail::pageTitle(calendar, t), {}, {}}, this);
  column->addWidget(bar_);

  error_ = new ui::Label;
  error_->setObjectName(QStringLiteral("calendar-members-error"));
  error_->setWordWrap(true);

  auto* access = new QWidget;
  auto* accessColumn = new QVBoxLayout(access);
  accessColumn->setContentsMargins(0, 0, 0, 0);
  accessColumn->setSpacing(12);
  owner_ = new ui::Label(QString(), access);
  owner_->setObjectName(QStringLiteral("calendar-members-owner"));
  accessColumn->addWidget(owner_);
  manage_ = new QWidget(access);
  auto* manageColumn = new QVBoxLayout(manage_);
  manageColumn->setContentsMargins(0, 0, 0, 0);
  manageColumn->setSpacing(10);
  search_ = new ui::TextController(QString(), this);
  searchButton_ = new ui::KitIconButton({QStringLiteral("search"), QStringLiteral("calendar.settings.searchPeople")});
  searchButton_->setObjectName(QStringLiteral("calendar-members-find"));
  ui::KivoInput::Params input;
  input.controller = search_;
  input.label = t(QStringLiteral("calendar.settings.addMember"));
  input.hint = t(QStringLiteral("calendar.settings.searchPeople"));
  input.showCounter = false;
  input.suffix = searchButton_;
  input.key = QStringLiteral("calendar-members-search");
  input.onChanged = [this](const QString& text) { state_->setSearch(text); };
  input.onSubmitted = [this](const QString&) {
    if (!state_->busy()) state_->find();
  };
  searchInput_ = new ui::KivoInput(input, manage_);
  manageColumn->addWidget(searchInput_);
  connect(searchButton_, &QAbstractButton::clicked, this, [this] { state_->find(); });
  ui::KivoSelect::Params select;
  select.items = detail::roleItems(t);
  select.value = state_->role();
  select.isExpanded = false;
  select.key = QStringLiteral("calendar-members-role");
  select.onChanged = [this](const QVariant& value) { state_->setRole(value.toString()); };
  roleSelect_ = new ui::KivoSelect(select, manage_);
  manageColumn->addWidget(roleSelect_, 0, Qt::AlignLeft);
  results_ = new QWidget(manage_);
  resultsLayout_ = new QVBoxLayout(results_);
  resultsLayout_->setContentsMargins(0, 0, 0, 0);
  resultsLayout_->setSpacing(0);
  manageColumn->addWidget(results_);
  accessColumn->addWidget(manage_);
  accessCard_ = new ui::ContentCard({access, t(QStringLiteral("calendar.settings.access")), QStringLiteral("lock")});

  members_ = new QWidget;
  membersLayout_ = new QVBoxLayout(members_);
  membersLayout_->setContentsMargins(0, 0, 0, 0);
  membersLayout_->setSpacing(0);
  membersCard_ = new ui::ContentCard({members_, t(QStringLiteral("calendar.settings.members")), QStringLiteral("group")});

  column->addWidget(new ui::KivoPageList({{error_, accessCard_, membersCard_}, QMargins(24, 16, 24, 24)}, this), 1);

  connect(state_, &CalendarMembersState::changed, this, &CalendarMembersScreen::rebuild);
  connect(state_, &CalendarMembersState::searchCleared, this, [this] { search_->setText(QString()); });
  TranslationsScope::watch(this, [this] {
    const Translations& now = TranslationsScope::of(this);
    bar_->setParams({calendar_members_page_detail::pageTitle(state_->calendar(), now), {}, {}});
    ui::KivoSelect::Params params = roleSelect_->params();
    params.items = calendar_members_page_detail::roleItems(now);
    params.value = state_->role();
    roleSelect_->setParams(params);
    ui::ContentCard::Params access = accessCard_->params();
    access.title = now(QStringLiteral("calendar.settings.access"));
    accessCard_->setParams(access);
    ui::ContentCard::Params members = membersCard_->params();
    members.title = now(QStringLiteral("calendar.settings.members"));
    membersCard_->setParams(members);
    rebuild();
  });
  rebuild();
  state_->load();
}

CalendarMembersScreen::~CalendarMembersScreen() = default;

void CalendarMembersScreen::environmentChanged() {
  rebuild();
  ui::KitWidget::environmentChanged();
}

void CalendarMembersScreen::rebuild() {
  namespace detail = calendar_members_page_detail;
  const Translations& t = TranslationsScope::of(this);
  const ui::Theme& th = theme();
  const bool busy = state_->busy();
  const bool manage = state_->canManage();

  error_->setText(t.orRaw(state_->error()));
  error_->setTextStyle(th.text.bodyMedium, th.scheme.error);
  error_->setVisible(!state_->error().isEmpty());
  owner_->setText(t(QStringLiteral("calendar.settings.owner"),
                    QCborMap{{QStringLiteral("name"),
                              JsonValues::text(JsonValues::obj(state_->data(), QStringLiteral("owner")), QStringLiteral("name"))}}));
  owner_->setTextStyle(th.text.bodyMedium, th.scheme.onSurface);
  manage_->setVisible(manage);
  searchButton_->setEnabled(!busy);

  detail::clearBox(resultsLayout_);
  for (const QCborMap& result : state_->results()) {
    const qint64 userId = JsonValues::number(result, QStringLiteral("value"));
    auto* row = new ui::KitListTile({JsonValues::text(result, QStringLiteral("label"))});
    row->setObjectName(QStringLiteral("calendar-result-%1").arg(userId));
    auto* add = new ui::KitIconButton({QStringLiteral("person_add"), QStringLiteral("calendar.settings.addMemberAction")});
    add->setObjectName(QStringLiteral("calendar-result-add-%1").arg(userId));
    add->setEnabled(!busy);
    connect(add, &QAbstractButton::clicked, this, [this, userId] { state_->share(userId); });
    row->setTrailing(add);
    resultsLayout_->addWidget(row);
  }
  results_->setVisible(!state_->results().isEmpty());

  detail::clearBox(membersLayout_);
  for (const QCborMap& member : state_->members()) {
    const qint64 id = JsonValues::number(member, QStringLiteral("id"));
    auto* row = new ui::KitListTile(
        {JsonValues::text(member, QStringLiteral("name")), JsonValues::text(member, QStringLiteral("email"))});
    row->setObjectName(QStringLiteral("calendar-member-%1").arg(id));
    const QString role = CalendarSettingsState::roleLabel(JsonValues::text(member, QStringLiteral("role")), t);
    if (manage) {
      ui::KitButton::Params face{ui::KitButton::Variant::Text};
      face.label = role;
      face.icon = QStringLiteral("arrow_drop_down");
      face.iconAfterLabel = true;
      auto* menu = new ui::KitButton(face);
      menu->setObjectName(QStringLiteral("calendar-member-role-%1").arg(id));
      menu->setToolTip(t(QStringLiteral("calendar.settings.memberRole")));
      menu->setEnabled(!busy);
      connect(menu, &QAbstractButton::clicked, this, [this, member, menu] { openRoleMenu(member, menu); });
      row->setTrailing(menu);
    } else {
      auto* label = new ui::Label(role);
      label->setObjectName(QStringLiteral("calendar-member-role-%1").arg(id));
      label->setTextStyle(th.text.bodyMedium, th.scheme.onSurfaceVariant);
      row->setTrailing(label);
    }
    membersLayout_->addWidget(row);
  }
}

void CalendarMembersScreen::openRoleMenu(const QCborMap& member, QWidget* anchor) {
  namespace detail = calendar_members_page_detail;
  const Translations& t = TranslationsScope::of(this);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("calendar-member-menu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: %1px; padding: 0 20px; }").arg(detail::kMenuEntryHeight));
  const qint64 userId = JsonValues::number(member, QStringLiteral("user_id"));
  for (const QString& role : detail::kRoles) {
    QAction* action = menu->addAction(CalendarSettingsState::roleLabel(role, t));
    action->setObjectName(QStringLiteral("role-") + role);
    connect(action, &QAction::triggered, this, [this, userId, role] { state_->share(userId, role); });
  }
  QAction* remove = menu->addAction(t(QStringLiteral("calendar.settings.removeMember")));
  remove->setObjectName(QStringLiteral("role-remove"));
  const qint64 membership = JsonValues::number(member, QStringLiteral("id"));
  connect(remove, &QAction::triggered, this, [this, membership] { state_->share(0, std::nullopt, membership); });
  menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

}  // namespace kivo::features
