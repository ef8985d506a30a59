#include "features/calendar/calendar_guests.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <utility>

#include "core/api/json_values.h"
#include "core/calendar/calendar_guests_state.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/session/session.h"
#include "ui/kit/controls.h"
#include "ui/kit/divider.h"
#include "ui/kit/input.h"
#include "ui/kit/label.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/page_list.h"
#include "ui/shell/page_bar.h"
#include "ui/theme/theme.h"

namespace kivo::features {

namespace cal_guests_ui {

void dropLater(QWidget* widget) {
  if (!widget) return;
  // Out of sight at once; deleted after the current event, whose sender may
  // be one of its buttons.
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

}  // namespace cal_guests_ui

CalendarGuests::CalendarGuests(Session* session, QCborMap event, QWidget* parent)
    : KitWidget(parent),
      state_(new CalendarGuestsState(session, std::move(event), this)),
      name_(new ui::TextController(QString(), this)),
      email_(new ui::TextController(QString(), this)) {
  setObjectName(QStringLiteral("calendar-guests"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  connect(state_, &CalendarGuestsState::changed, this, [this] { sync(); });
  connect(state_, &CalendarGuestsState::invited, this, [this] {
    name_->setText(QString());
    email_->setText(QString());
  });
  TranslationsScope::watch(this, [this] { rebuild(); });
  refreshEnvironment(true);
  rebuild();
  state_->load();
}

CalendarGuests::~CalendarGuests() = default;

void CalendarGuests::environmentChanged() {
  // The colours of the error and the links are chosen while building.
  if (page_) rebuild();
}

QCoro::Task<> CalendarGuests::act(std::optional<qint64> remove) {
  if (remove) {
    auto running = state_->revoke(*remove);
    co_await std::move(running);
  } else {
    auto running = state_->invite(name_->text(), email_->text());
    co_await std::move(running);
  }
}

void CalendarGuests::rebuild() {
  const Translations& t = TranslationsScope::of(this);
  const ui::Theme& th = theme();
  cal_guests_ui::dropLater(page_);
  guestsBuilt_ = false;

  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("guests-page"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(ui::navigation::kivoPageBar({t(QStringLiteral("calendar.details.externalGuests"))}));

  auto* error = new ui::Label;
  error->setObjectName(QStringLiteral("guests-error"));
  error->setWordWrap(true);
  error->setFont(ui::Theme::font(13));
  error->setTextColor(th.scheme.error);
  error->setContentsMargins(0, 0, 0, 10);
  error_ = error;

  // The form in one plain column, so that the page list keeps it as it is.
  auto* form = new QWidget;
  form->setObjectName(QStringLiteral("guests-form"));
  auto* fields = new QVBoxLayout(form);
  fields->setContentsMargins(0, 0, 0, 0);
  fields->setSpacing(12);
  ui::KivoInput::Params name;
  name.controller = name_;
  name.label = t(QStringLiteral("calendar.details.guestName"));
  name.capitalization = ui::TextCapitalization::sentences;
  name.showCounter = false;
  name.key = QStringLiteral("guest-name");
  QPointer<CalendarGuests> self(this);
  name.onSubmitted = [self](const QString&) {
    if (self) self->act();
  };
  auto* nameInput = new ui::KivoInput(name);
  fields->addWidget(nameInput);
  nameInput_ = nameInput;
  ui::KivoInput::Params email;
  email.controller = email_;
  email.label = t(QStringLiteral("calendar.details.guestEmail"));
  email.capitalization = ui::TextCapitalization::none;
  email.showCounter = false;
  email.key = QStringLiteral("guest-email");
  email.onSubmitted = name.onSubmitted;
  auto* emailInput = new ui::KivoInput(email);
  fields->addWidget(emailInput);
  emailInput_ = emailInput;
  ui::KitButton::Params invite;
  invite.variant = ui::KitButton::Variant::Filled;
  invite.labelKey = QStringLiteral("calendar.details.inviteGuest");
  invite.icon = QStringLiteral("person_add");
  auto* inviteButton = new ui::KitButton(invite);
  inviteButton->setObjectName(QStringLiteral("guest-invite"));
  connect(inviteButton, &QAbstractButton::clicked, this, [self] {
    if (self) self->act();
  });
  auto* buttonLine = new QHBoxLayout;
  buttonLine->setContentsMargins(0, 0, 0, 0);
  buttonLine->addWidget(inviteButton);
  buttonLine->addStretch(1);
  fields->addLayout(buttonLine);
  invite_ = inviteButton;

  auto* divider = new QWidget;
  auto* dividerColumn = new QVBoxLayout(divider);
  dividerColumn->setContentsMargins(0, 16, 0, 16);
  dividerColumn->addWidget(new ui::KitDivider);

  auto* guests = new QWidget;
  guests->setObjectName(QStringLiteral("guests-list"));
  auto* guestColumn = new QVBoxLayout(guests);
  guestColumn->setContentsMargins(0, 0, 0, 0);
  guestColumn->setSpacing(18);
  guestsBox_ = guests;

  auto* list = new ui::KivoPageList({{error, form, divider, guests}, QMargins(18, 18, 18, 18)});
  list->setObjectName(QStringLiteral("guests-page-list"));
  column->addWidget(list, 1);
  layout()->addWidget(page);
  page_ = page;
  sync();
}

QWidget* CalendarGuests::guestBlock(const QCborMap& guest) {
  const ui::Theme& th = theme();
  const qint64 id = JsonValues::number(guest, QStringLiteral("id"));
  const QString key = QString::number(id);
  auto* block = new QWidget;
  block->setObjectName(QStringLiteral("guest-") + key);
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);

  auto* head = new QHBoxLayout;
  head->setContentsMargins(0, 0, 0, 0);
  head->setSpacing(8);
  auto* name = new ui::Label(JsonValues::text(guest, QStringLiteral("name")), block);
  name->setObjectName(QStringLiteral("guest-name-") + key);
  name->setWordWrap(true);
  name->setFont(ui::Theme::font(14, 600));
  name->setTextColor(th.scheme.onSurface);
  head->addWidget(name, 1);
  auto* revoke =
      new ui::KitIconButton({QStringLiteral("delete_outline"), QStringLiteral("calendar.details.revokeGuest")}, block);
  revoke->setObjectName(QStringLiteral("guest-revoke-") + key);
  QPointer<CalendarGuests> self(this);
  connect(revoke, &QAbstractButton::clicked, this, [self, id] {
    if (self) self->act(id);
  });
  head->addWidget(revoke, 0, Qt::AlignTop);
  revokes_ << revoke;
  column->addLayout(head);

  const QString email = JsonValues::text(guest, QStringLiteral("email"));
  if (!email.isEmpty()) {
    auto* mail = new ui::Label(email, block);
    mail->setObjectName(QStringLiteral("guest-email-") + key);
    mail->setWordWrap(true);
    mail->setFont(ui::Theme::font(13));
    mail->setTextColor(th.scheme.onSurfaceVariant);
    column->addWidget(mail);
  }

  const QString url = JsonValues::text(guest, QStringLiteral("join_url"));
  auto* linkLine = new QHBoxLayout;
  linkLine->setContentsMargins(0, 0, 0, 0);
  linkLine->setSpacing(8);
  auto* link = new ui::Label(url, block);
  link->setObjectName(QStringLiteral("guest-link-") + key);
  link->setWordWrap(true);
  link->setFont(ui::Theme::font(12));
  link->setTextColor(th.scheme.primary);
  link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  linkLine->addWidget(link, 1);
  ui::KitButton::Params copy;
  copy.variant = ui::KitButton::Variant::Text;
  copy.labelKey = QStringLiteral("calendar.details.copyLink");
  copy.icon = QStringLiteral("content_copy");
  auto* copyButton = new ui::KitButton(copy, block);
  copyButton->setObjectName(QStringLiteral("guest-copy-") + key);
  connect(copyButton, &QAbstractButton::clicked, this, [self, url] {
    if (self) self->copyLink(url);
  });
  linkLine->addWidget(copyButton, 0, Qt::AlignTop);
  column->addLayout(linkLine);
  return block;
}

void CalendarGuests::copyLink(const QString& link) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(link);
  Session* session = state_->session();
  ui::MessageBar::post(this, TranslationsScope::of(this)(QStringLiteral("calendar.details.linkCopied")),
                       session ? session->clock() : nullptr);
}

void CalendarGuests::rebuildGuests() {
  if (!guestsBox_) return;
  revokes_.clear();
  for (QWidget* old : guestsBox_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    cal_guests_ui::dropLater(old);
  for (const QCborMap& guest : state_->guests()) guestsBox_->layout()->addWidget(guestBlock(guest));
  shownGuests_ = state_->guests();
  guestsBuilt_ = true;
}

void CalendarGuests::sync() {
  const Translations& t = TranslationsScope::of(this);
  const bool busy = state_->busy();
  if (!guestsBuilt_ || shownGuests_ != state_->guests()) rebuildGuests();
  if (error_) {
    error_->setText(state_->error().isEmpty() ? QString() : t.orRaw(state_->error()));
    error_->setVisible(!state_->error().isEmpty());
  }
  for (ui::KivoInput* input : {nameInput_.data(), emailInput_.data()}) {
    if (!input || input->params().enabled == !busy) continue;
    ui::KivoInput::Params p = input->params();
    p.enabled = !busy;
    input->setParams(p);
  }
  if (invite_) invite_->setEnabled(!busy);
  for (const QPointer<ui::KitIconButton>& revoke : revokes_)
    if (revoke) revoke->setEnabled(!busy);
}

}  // namespace kivo::features
