#include "features/upgrade_recovery/upgrade_recovery_screen.h"

#include "core/api/json.h"
#include "core/api/json_values.h"
#include "core/auth/auth_controller.h"
#include "core/i18n/translations.h"
#include "core/i18n/translations_scope.h"
#include "core/storage/store.h"
#include "ui/kit/card.h"
#include "ui/kit/controls.h"
#include "ui/kit/label.h"
#include "ui/kit/loading.h"
#include "ui/kit/message_bar.h"
#include "ui/kit/notices.h"
#include "ui/kit/page_body.h"
#include "ui/kit/page_header.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QtDebug>

namespace kivo::features {

using ui::KitButton;
using ui::Label;

namespace upgrade_recovery_detail {

constexpr int kListMaxWidth = 780;

}  // namespace upgrade_recovery_detail

UpgradeRecoveryScreen::UpgradeRecoveryScreen(std::shared_ptr<Store> store, QWidget* parent)
    : UpgradeRecoveryScreen(std::move(store), {}, parent) {}

UpgradeRecoveryScreen::UpgradeRecoveryScreen(std::shared_ptr<Store> store, QList<ui::KivoCrumb> crumbs,
                                             QWidget* parent)
    : KitWidget(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("upgrade-recovery-screen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  ui::KivoPageHeader::Params header;
  header.crumbs = std::move(crumbs);
  header.showBack = true;
  header_ = new ui::KivoPageHeader(header, this);
  column->addWidget(header_);
  TranslationsScope::watch(this, [this] { rebuild(); });
  rebuild();
  refreshEnvironment(true);
  read();
}

UpgradeRecoveryScreen::~UpgradeRecoveryScreen() = default;

QCoro::Task<> UpgradeRecoveryScreen::read() {
  QPointer<UpgradeRecoveryScreen> self(this);
  std::shared_ptr<Store> store = store_;
  Phase phase = Phase::Failed;
  QCborMap record;
  try {
    if (!store) throw std::runtime_error("no store");
    auto reading = store->read(AuthController::kRecoveryKey);
    const std::optional<QString> text = co_await std::move(reading);
    if (!text) {
      phase = Phase::Shown;  // nothing was left behind
    } else if (const auto decoded = json::decode(text->toUtf8()); decoded && decoded->isMap()) {
      record = decoded->toMap();
      phase = Phase::Shown;
    } else {
      qWarning().noquote() << "The upgrade recovery record is not a JSON object";
    }
  } catch (const std::exception& e) {
    qWarning().noquote() << "The upgrade recovery record cannot be read:" << e.what();
  }
  if (!self) co_return;
  phase_ = phase;
  record_ = record;
  rebuild();
  Q_EMIT loaded();
}

void UpgradeRecoveryScreen::rebuild() {
  const Translations& t = TranslationsScope::of(this);
  ui::KivoPageHeader::Params header = header_->params();
  header.title = t(QStringLiteral("identity.previousData"));
  header_->setParams(header);
  delete body_;
  copyButtons_.clear();
  switch (phase_) {
    case Phase::Reading:
      body_ = new ui::KivoPageLoading(this);
      break;
    case Phase::Failed: {
      auto* label = new Label(t(QStringLiteral("identity.recoveryError")));
      label->setObjectName(QStringLiteral("recovery-error"));
      label->setAlignment(Qt::AlignCenter);
      label->setWordWrap(true);
      body_ = new QWidget(this);
      auto* box = new QVBoxLayout(body_);
      box->setContentsMargins(24, 24, 24, 24);
      box->addStretch(1);
      box->addWidget(label);
      box->addStretch(1);
      break;
    }
    case Phase::Shown:
      body_ = new ui::KivoPageBody({{buildList()}}, this);
      break;
  }
  static_cast<QVBoxLayout*>(layout())->addWidget(body_, 1);
}

void UpgradeRecoveryScreen::environmentChanged() {
  // A theme switch restyles the texts; moves and resizes change nothing.
  if (shownWith_ == theme().scheme.onSurfaceVariant) return;
  shownWith_ = theme().scheme.onSurfaceVariant;
  if (phase_ == Phase::Shown) rebuild();
}

QWidget* UpgradeRecoveryScreen::buildList() {
  const Translations& t = TranslationsScope::of(this);
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("recovery-list"));
  list->setMaximumWidth(upgrade_recovery_detail::kListMaxWidth);
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* heading = new Label(t(QStringLiteral("identity.savedDrafts")), list);
  heading->setObjectName(QStringLiteral("recovery-heading"));
  heading->setTextStyle(theme().text.titleMedium);
  auto* hint = new Label(t(QStringLiteral("identity.recoveryHint")), list);
  hint->setWordWrap(true);
  hint->setTextStyle(theme().text.bodyMedium, theme().scheme.onSurfaceVariant);
  column->addWidget(heading);
  column->addWidget(hint);

  const qint64 pending = JsonValues::number(record_, QStringLiteral("pendingWrites"));
  if (pending > 0) {
    QCborMap args;
    args.insert(QStringLiteral("count"), pending);
    auto* notice = new ui::Notice({Translations::keyed(QStringLiteral("identity.pendingActions"), args)}, list);
    notice->setObjectName(QStringLiteral("recovery-pending"));
    column->addWidget(notice);
  }

  const QList<QCborMap> drafts = JsonValues::list(record_, QStringLiteral("drafts"));
  if (drafts.isEmpty()) {
    auto* empty = new ui::EmptyState(
        {t(QStringLiteral("identity.noDrafts")), t(QStringLiteral("identity.noDraftsHint"))}, list);
    empty->setObjectName(QStringLiteral("recovery-empty"));
    column->addWidget(empty);
  }
  QPointer<UpgradeRecoveryScreen> self(this);
  for (int i = 0; i < drafts.size(); ++i) {
    const QString text = JsonValues::text(drafts[i], QStringLiteral("text"));
    auto* content = new QWidget;
    auto* cardColumn = new QVBoxLayout(content);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(8);
    QCborMap number;
    number.insert(QStringLiteral("number"), i + 1);
    auto* title = new Label(t(QStringLiteral("identity.savedDraft"), number), content);
    title->setObjectName(QStringLiteral("recovery-draft-title-%1").arg(i + 1));
    title->setTextStyle(theme().text.titleSmall);
    auto* body = new Label(text, content);
    body->setObjectName(QStringLiteral("recovery-draft-text-%1").arg(i + 1));
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* copy = new KitButton(QStringLiteral("identity.copyDraft"), KitButton::Variant::Outlined, content);
    copy->setObjectName(QStringLiteral("recovery-copy-%1").arg(i + 1));
    connect(copy, &QAbstractButton::clicked, this, [self, text] {
      QGuiApplication::clipboard()->setText(text);
      if (self) ui::MessageBar::post(self, TranslationsScope::of(self)(QStringLiteral("identity.draftCopied")));
    });
    copyButtons_.append(copy);
    cardColumn->addWidget(title);
    cardColumn->addWidget(body);
    cardColumn->addWidget(copy, 0, Qt::AlignLeft);
    column->addWidget(new ui::KivoCard({content, QMargins(16, 16, 16, 16)}, list));
  }

  // Aligned to the top left, at most 780 wide.
  auto* row = new QWidget;
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->addWidget(list, 1);
  rowLayout->addStretch(0);
  return row;
}

}  // namespace kivo::features
