#include "features/profile/profile_screen.h"

#include <QCborArray>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/api/json_values.h"
#include "core/async/detached_task.h"
#include "core/i18n/date_skeleton.h"
#include "core/i18n/text.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/refresh/resource.h"
#include "core/session/session.h"
#include "features/profile/business_card_screen.h"
#include "ui/kit/content_card.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/notices.h"
#include "ui/kit/page_list.h"
#include "ui/media/avatar.h"
#include "ui/shell/modal_page.h"
#include "ui/shell/page_bar.h"
#include "ui/shell/page_visibility.h"
#include "ui/theme/theme.h"

namespace kivo::features {

using ui::Theme;

namespace profile {

QCborValue profileDate(const QCborValue& value) {
  static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  const QString text = value.isString() ? value.toString() : QString();
  if (!shape.match(text).hasMatch()) return value;
  const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
  // Only a date that writes back as the same text (no 1990-02-30).
  if (!date.isValid() || date.toString(QStringLiteral("yyyy-MM-dd")) != text) return value;
  return i18n::formatDateSkeleton(date, QStringLiteral("yMMMMd"));
}

ui::ContentCard* fields(const QString& icon, const QString& title, const QList<std::pair<QString, QCborValue>>& pairs) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  for (const auto& [label, value] : pairs) {
    if (value.isUndefined() || value.isNull()) continue;
    const QString text = JsonValues::textOf(value);
    if (text.isEmpty()) continue;
    auto* pair = new QWidget(content);
    auto* rows = new QVBoxLayout(pair);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    auto* caption = new ui::Label(label, pair);
    caption->setObjectName(QStringLiteral("profile-field-label"));
    caption->setFont(Theme::font(12));
    caption->setTextColor(Theme::of(content).scheme.onSurfaceVariant);
    auto* shown = new ui::Label(text, pair);
    shown->setObjectName(QStringLiteral("profile-field-value"));
    shown->setWordWrap(true);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    rows->addWidget(caption);
    rows->addWidget(shown);
    column->addWidget(pair);
  }
  return new ui::ContentCard({content, title, icon, nullptr});
}

}  // namespace profile

ProfileScreen::ProfileScreen(Session* session, QWidget* parent) : KitWidget(parent), session_(session) {
  setObjectName(QStringLiteral("profile-screen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = ui::navigation::kivoPageBar({i18n::text(QStringLiteral("identity.profileTitle")), {}, {}}, this);
  column->addWidget(bar_);
  if (session_) {
    ResourceOptions options;
    options.cache = true;
    resource_ = new Resource(session_, profile::kProfilePath, options, this);
    // Polls only while the page is on screen.
    ui::followPageVisibility(this, resource_);
    connect(resource_, &Resource::changed, this, &ProfileScreen::rebuild);
    connect(resource_, &Resource::refreshes, this, &ProfileScreen::rebuild);
  }
  TranslationsScope::watch(this, [this] { rebuild(); });
  rebuild();
}

ProfileScreen::~ProfileScreen() {
  if (resource_) resource_->dispose();
}

Resource* ProfileScreen::resource() const { return resource_; }

ui::KitButton* ProfileScreen::businessCardButton() const { return cardButton_; }

QCborMap ProfileScreen::profileObject() const {
  if (!resource_ || !resource_->data()) return {};
  return resource_->data()->value(QStringLiteral("profile")).toMap();
}

void ProfileScreen::rebuild() {
  const Translations& t = TranslationsScope::of(this);
  bar_->setParams({t(QStringLiteral("identity.profileTitle")), {}, {}});
  QList<QWidget*> children;
  if (resource_ && resource_->loading()) children << new ui::KivoBusyBar(nullptr, session_ ? session_->clock() : nullptr);
  if (resource_ && !resource_->error().isEmpty()) {
    QPointer<Resource> resource = resource_;
    auto* notice = new ui::Notice({t.orRaw(resource_->error()), ui::NoticeTone::warning, [resource] {
                                     if (resource) async::runDetached(resource->reload());
                                   }});
    notice->setObjectName(QStringLiteral("profile-error"));
    children << notice;
  }
  if (resource_ && resource_->offline()) {
    auto* offline = new ui::Label(t(QStringLiteral("identity.profileOffline")));
    offline->setObjectName(QStringLiteral("profile-offline"));
    offline->setTextColor(theme().scheme.onSurfaceVariant);
    children << offline;
  }
  const QCborMap p = profileObject();
  cardButton_ = nullptr;
  if (!p.isEmpty()) {
    // The header: avatar, name, position and employee number, the card button.
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    ui::AvatarLook avatar;
    avatar.name = JsonValues::text(p, QStringLiteral("name"));
    avatar.avatarUrl = JsonValues::text(p, QStringLiteral("avatar_url"));
    avatar.size = 64;
    row->addWidget(new ui::KivoAvatar(avatar), 0, Qt::AlignTop);
    auto* texts = new QWidget;
    auto* lines = new QVBoxLayout(texts);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    auto* name = new ui::Label(avatar.name);
    name->setObjectName(QStringLiteral("profile-name"));
    name->setFont(Theme::font(22, 600));
    name->setWordWrap(true);
    lines->addWidget(name);
    for (const QString& line : {JsonValues::text(p.value(QStringLiteral("org")).toMap(), QStringLiteral("position")),
                                JsonValues::text(p, QStringLiteral("employee_number"))}) {
      auto* label = new ui::Label(line);
      label->setTextColor(theme().scheme.onSurfaceVariant);
      label->setWordWrap(true);
      lines->addWidget(label);
    }
    lines->addSpacing(8);
    auto* card = new ui::KitButton({ui::KitButton::Variant::Outlined, QStringLiteral("identity.businessCard"), {},
                                    QStringLiteral("badge")});
    card->setObjectName(QStringLiteral("profile-business-card"));
    connect(card, &QAbstractButton::clicked, this, &ProfileScreen::openBusinessCard);
    cardButton_ = card;
    lines->addWidget(card, 0, Qt::AlignLeft);
    row->addWidget(texts, 1);
    children << new ui::ContentCard({header, {}, {}, nullptr});

    const QCborMap org = p.value(QStringLiteral("org")).toMap();
    const QCborMap personal = p.value(QStringLiteral("personal")).toMap();
    children << profile::fields(QStringLiteral("contact_mail"), t(QStringLiteral("identity.workContact")),
                                {{t(QStringLiteral("identity.email")), p.value(QStringLiteral("email"))},
                                 {t(QStringLiteral("identity.phone")), p.value(QStringLiteral("phone"))}});
    children << profile::fields(
        QStringLiteral("apartment"), t(QStringLiteral("identity.organisation")),
        {{t(QStringLiteral("identity.position")), org.value(QStringLiteral("position"))},
         {t(QStringLiteral("identity.rank")), org.value(QStringLiteral("rank"))},
         {t(QStringLiteral("identity.reportingUnit")), org.value(QStringLiteral("reporting_unit"))},
         {t(QStringLiteral("identity.businessUnit")), org.value(QStringLiteral("business_unit"))},
         {t(QStringLiteral("identity.payingEntity")), org.value(QStringLiteral("paying_entity"))},
         {t(QStringLiteral("identity.employmentType")), org.value(QStringLiteral("employment_type"))},
         {t(QStringLiteral("identity.manager")), org.value(QStringLiteral("manager"))}});
    children << profile::fields(
        QStringLiteral("person"), t(QStringLiteral("identity.personalInfo")),
        {{t(QStringLiteral("identity.personalEmail")), personal.value(QStringLiteral("personal_email"))},
         {t(QStringLiteral("identity.homeAddress")), personal.value(QStringLiteral("home_address"))},
         {t(QStringLiteral("identity.dateOfBirth")), profile::profileDate(personal.value(QStringLiteral("date_of_birth")))},
         {t(QStringLiteral("identity.timezone")), personal.value(QStringLiteral("timezone"))}});
    const QCborArray custom = p.value(QStringLiteral("custom_fields")).toArray();
    if (!custom.isEmpty()) {
      QList<std::pair<QString, QCborValue>> pairs;
      for (const QCborValue& row : custom) {
        const QCborMap field = row.toMap();
        pairs.append({JsonValues::text(field, QStringLiteral("label")), field.value(QStringLiteral("value"))});
      }
      children << profile::fields(QStringLiteral("list_alt"), t(QStringLiteral("identity.additionalInfo")), pairs);
    }
  }
  auto* list = new ui::KivoPageList({children, QMargins(20, 20, 20, 20)});
  auto* column = static_cast<QVBoxLayout*>(layout());
  list_ = ui::page_list::replace(column, list_, list);
}

void ProfileScreen::openBusinessCard() {
  const QCborMap p = profileObject();
  if (p.isEmpty()) return;
  QPointer<Session> session = session_;
  ui::navigation::showKivoModal(this, [p, session] { return new BusinessCardScreen(p, session); }, 520);
}

void ProfileScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ui::theme::pageCanvas(this));
}

}  // namespace kivo::features
