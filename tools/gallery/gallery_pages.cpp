// Gallery page 3: the page frame of list pages (header, tabs, filter wrap,
// page list, pagination) and the table's built cards and row details. On a
// narrow window (--width below 640) the side sits under a shell title scope
// with a stand-in for the shell's top bar, so the hoisted title and actions
// show.
#include "gallery_pages.h"

#include "core/api/json_values.h"
#include "features/finance/finance_widgets.h"
#include "ui/kit/input.h"
#include "ui/kit/add_action.h"
#include "ui/kit/card.h"
#include "ui/kit/controls.h"
#include "ui/kit/filter_wrap.h"
#include "ui/kit/label.h"
#include "ui/kit/list_tile.h"
#include "ui/kit/page_actions.h"
#include "ui/kit/page_header.h"
#include "ui/kit/page_list.h"
#include "ui/kit/pagination.h"
#include "ui/kit/segmented.h"
#include "ui/kit/select.h"
#include "ui/kit/table.h"
#include "ui/kit/tabs.h"
#include "ui/kit/tag.h"
#include "ui/kit/notices.h"

#include <QCborMap>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace kivo::ui;
using kivo::JsonValues;

namespace {

Label* pagesHeading(const QString& text) {
  auto* l = new Label(text);
  l->setFont(Theme::font(11, 600));
  l->setTextColor(QColor::fromRgba(0xFF8A94A3));
  return l;
}

// Stands in for the workspace shell's top bar: the published title and the
// page actions.
class GalleryShellBar : public KitWidget {
 public:
  explicit GalleryShellBar(ShellTitleController* controller) : controller_(controller) {
    auto* scope = new KivoBarScope(this);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scope);
    row_ = new QHBoxLayout(scope);
    row_->setContentsMargins(12, 6, 8, 6);
    title_ = new Label;
    title_->setFont(Theme::font(15, 600));
    row_->addWidget(title_, 1);
    connect(controller, &ShellTitleController::changed, this, [this] { rebuild(); });
    rebuild();
    refreshEnvironment(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), theme().scheme.surfaceContainer);
    p.fillRect(QRect(0, height() - 1, width(), 1), theme().scheme.outlineVariant);
  }

 private:
  void rebuild() {
    qDeleteAll(buttons_);
    buttons_.clear();
    const auto& t = controller_->title();
    title_->setText(t ? t->text : QStringLiteral("Workspace"));
    title_->setTextColor(theme().scheme.onSurface);
    for (const ShellAction& a : controller_->actions()) {
      QWidget* b = nullptr;
      if (a.kind == ShellAction::Kind::Add) {
        b = new KivoAddAction({a.label, a.onPressed, a.icon, a.iconSize});
      } else {
        auto* icon = new KitIconButton({a.icon, a.label, {}});
        auto pressed = a.onPressed;
        connect(icon, &QAbstractButton::clicked, icon, [pressed] {
          if (pressed) pressed();
        });
        b = icon;
      }
      row_->addWidget(b);
      buttons_.append(b);
    }
  }
  ShellTitleController* controller_;
  QHBoxLayout* row_;
  Label* title_;
  QList<QWidget*> buttons_;
};

// Tabs that rebuild themselves with the chosen value, as pages do.
QWidget* galleryTabs() {
  struct Owner {
    KivoTabs* tabs = nullptr;
    QList<KivoSegment> segments;
  };
  auto owner = std::make_shared<Owner>();
  owner->segments = {{QStringLiteral("all"), QStringLiteral("All"), 120, true, {}},
                     {QStringLiteral("open"), QStringLiteral("Open"), 12, true, {}},
                     {QStringLiteral("overdue"), QStringLiteral("Overdue"), 3, true, {}},
                     {QStringLiteral("paid"), QStringLiteral("Paid"), 0, true, {}},
                     {QStringLiteral("drafts"), QStringLiteral("Drafts"), std::nullopt, false, {}},
                     {QStringLiteral("void"), QStringLiteral("Void"), std::nullopt, true, {}}};
  std::function<void(const QVariant&)> changed = [owner](const QVariant& v) {
    owner->tabs->setParams({owner->segments, v, owner->tabs->params().onChanged});
  };
  owner->tabs = new KivoTabs({owner->segments, QStringLiteral("open"), changed});
  return owner->tabs;
}

QWidget* gallerySegmented() {
  auto* seg = new KivoSegmented({{{1, QStringLiteral("Assets")}, {2, QStringLiteral("Liabilities")}, {3, QStringLiteral("Equity")},
                                  {4, QStringLiteral("Income")}},
                                 2, {}});
  seg->setParams({seg->params().segments, 2, [seg](const QVariant& v) {
                    seg->setParams({seg->params().segments, v, seg->params().onChanged});
                  }});
  return seg;
}

QWidget* galleryFilterWrap() {
  auto* search = new kivo::finance::FinanceSearch({QStringLiteral("Search invoices"), {}, {}, 200});
  auto* status = new KivoKitSelect({QVariant(), {{1, QStringLiteral("Open")}, {2, QStringLiteral("Paid")}}, [](const QVariant&) {},
                                    QStringLiteral("Status"), QStringLiteral("Any status")});
  status->setFixedWidth(170);
  auto* mine = new KitChip({QStringLiteral("Mine"), true, {}});
  auto* overdue = new kivo::finance::FinanceFilterChip({QStringLiteral("Overdue"), false, [](bool) {}});
  auto* add = new KitButton({KitButton::Variant::Filled, {}, QStringLiteral("New invoice"), {}, false});
  add->setObjectName(QStringLiteral("invoices-new"));
  auto* refresh = new KitIconButton({QStringLiteral("refresh"), QStringLiteral("Refresh"), {}});
  return new KivoFilterWrap({{search, status, mine, overdue, add, refresh}, 8, 8, FlowLayout::RunAlignment::Center});
}

QWidget* trailingOf(QList<QWidget*> items) {
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
  for (QWidget* w : items) l->addWidget(w);
  return row;
}

QWidget* galleryPageList() {
  auto* heading = new Label(QStringLiteral("Help desks"));
  auto* search = new KivoInput([] {
    KivoInput::Params p;
    p.controller = new TextController;
    p.hint = QStringLiteral("Search desks");
    p.prefixIcon = QStringLiteral("search");
    return p;
  }());
  auto* add = new KitButton({KitButton::Variant::Filled, {}, QStringLiteral("New desk"), {}, false});
  add->setObjectName(QStringLiteral("desks-new"));
  auto* front = new KitListTile({QStringLiteral("Front desk"), QStringLiteral("12 open tickets"), QStringLiteral("support_agent"),
                                 KitListTile::Variant::Plain, false, {}});
  front->setTrailing(trailingOf({new KitIconButton({QStringLiteral("edit"), QStringLiteral("Edit"), {}}),
                                 new KitIconButton({QStringLiteral("group"), QStringLiteral("Agents"), {}}),
                                 new KitIconButton({QStringLiteral("delete"), QStringLiteral("Delete"), {}})}));
  auto* it = new KitListTile({QStringLiteral("IT support"), QStringLiteral("3 open tickets"), QStringLiteral("computer"),
                              KitListTile::Variant::Plain, false, {}});
  it->setTrailing(trailingOf({new KivoTag({QStringLiteral("Busy"), KivoTone::warning}),
                              new KitIconButton({QStringLiteral("edit"), QStringLiteral("Edit"), {}})}));
  auto* hr = new KivoCard({new KitListTile({QStringLiteral("People team"), QStringLiteral("No open tickets"),
                                            QStringLiteral("badge"), KitListTile::Variant::Plain, false, {}}),
                           {}});
  auto* notify = new KitListTile({QStringLiteral("Notify agents"), {}, QStringLiteral("notifications"), KitListTile::Variant::Switch, true, {}});
  auto* list = new KivoPageList({{heading, search, add, front, it, hr, notify}, QMargins(0, 0, 0, 0)});
  list->setMinimumHeight(330);
  return list;
}

KivoColumn galleryTextColumn(const char* id, const char* label, qreal width, int flex) {
  return KivoColumn{id, label, [id](const QCborMap& o) { return KivoCell{JsonValues::text(o, id)}; }, false, width, flex,
                    Qt::AlignLeft | Qt::AlignVCenter};
}

QList<QCborMap> galleryRows(int n) {
  const char* statuses[] = {"paid", "overdue", "pending", "sent"};
  QList<QCborMap> rows;
  for (int i = 0; i < n; ++i)
    rows.append(QCborMap{{"id", QString::number(i)}, {"number", QStringLiteral("INV-%1").arg(1040 + i)},
                            {"party", QStringLiteral("Northwind Traders %1").arg(i + 1)}, {"status", statuses[i % 4]},
                            {"amount", QString::number(1200 + i * 37.5, 'f', 2)}});
  return rows;
}

QWidget* galleryDetailsTable() {
  KivoTable::Params p;
  p.columns = {galleryTextColumn("number", "Number", 96, 0), galleryTextColumn("party", "Customer", 140, 1),
               KivoColumn{"status", "Status", [](const QCborMap& o) {
                            const QString s = JsonValues::text(o, "status");
                            return KivoCell{s, tag::kivoStatusTone(s)};
                          }, false, 96, 0, Qt::AlignLeft | Qt::AlignVCenter}};
  p.rows = galleryRows(30);
  p.rowKey = [](const QCborMap& o) { return JsonValues::text(o, "id"); };
  p.view = KivoTableView::table;
  p.maxHeight = 200;
  p.rowDetails = [](const QCborMap& o) -> QWidget* {
    if (JsonValues::text(o, "status") != QLatin1String("overdue")) return nullptr;
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(12, 0, 12, 8);
    l->addWidget(new Notice({QStringLiteral("Reminder sent on 2 March; no reply yet."), NoticeTone::warning, {}, nullptr, QMargins()}));
    return box;
  };
  return new KivoCard({new KivoTable(p), QMargins()});
}

QWidget* galleryBuiltCards() {
  KivoTable::Params p;
  p.columns = {galleryTextColumn("number", "Number", 96, 0), galleryTextColumn("party", "Customer", 140, 1)};
  p.rows = galleryRows(100000);
  p.rowKey = [](const QCborMap& o) { return JsonValues::text(o, "id"); };
  p.view = KivoTableView::cards;
  p.maxHeight = 240;
  p.cardBuilder = [](const QCborMap& o) -> QWidget* {
    auto* card = new QWidget;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    auto* number = new Label(JsonValues::text(o, "number"));
    number->setFont(Theme::font(13, 600));
    top->addWidget(number, 1);
    const QString s = JsonValues::text(o, "status");
    top->addWidget(new KivoStatusTag({s, s, std::nullopt}));
    column->addLayout(top);
    column->addWidget(new Label(JsonValues::text(o, "party")));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new Label(JsonValues::text(o, "amount")), 1);
    bottom->addWidget(new KitButton({KitButton::Variant::Outlined, {}, QStringLiteral("Remind"), {}, false}));
    column->addLayout(bottom);
    return card;
  };
  auto* table = new KivoTable(p);
  table->setMinimumHeight(240);
  return table;
}

}  // namespace

QWidget* pagesGallerySide(bool narrow) {
  auto* side = new QWidget;
  auto* outer = new QVBoxLayout(side);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  QWidget* host = side;
  if (narrow) {
    auto* controller = new ShellTitleController(side);
    outer->addWidget(new GalleryShellBar(controller));
    host = new ShellTitleScope(controller);
    outer->addWidget(host, 1);
  }
  auto* hostLayout = host == side ? outer : new QVBoxLayout(host);
  hostLayout->setContentsMargins(0, 0, 0, 0);
  hostLayout->addWidget(new KivoPageHeader({QStringLiteral("INV-1042"),
                                            {{QStringLiteral("Finance"), [](Route*) { return true; }},
                                             {QStringLiteral("Invoices"), [](Route*) { return true; }}},
                                            {new KitButton({KitButton::Variant::Outlined, {}, QStringLiteral("Export"), {}, false}),
                                             new KitButton({KitButton::Variant::Filled, {}, QStringLiteral("Send"), {}, false})},
                                            true,
                                            true}));
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* body = new QWidget;
  auto* columns = new QHBoxLayout(body);
  columns->setContentsMargins(16, 16, 16, 16);
  columns->setSpacing(20);
  auto* left = new QVBoxLayout;
  left->setSpacing(10);
  auto* right = narrow ? left : new QVBoxLayout;
  right->setSpacing(10);
  left->addWidget(pagesHeading(QStringLiteral("TABS AND SEGMENTED CONTROL")));
  left->addWidget(galleryTabs());
  left->addWidget(gallerySegmented(), 0, Qt::AlignLeft);
  left->addWidget(pagesHeading(QStringLiteral("FILTER WRAP")));
  left->addWidget(galleryFilterWrap());
  left->addWidget(pagesHeading(QStringLiteral("PAGINATION")));
  left->addWidget(new KivoCard({new KivoPagination({3, 5, 1234, [](int) {}, {}, {}, false, true, std::nullopt}), QMargins()}));
  left->addWidget(pagesHeading(QStringLiteral("PAGE LIST")));
  left->addWidget(galleryPageList());
  right->addWidget(pagesHeading(QStringLiteral("TABLE WITH ROW DETAILS")));
  right->addWidget(galleryDetailsTable());
  right->addWidget(pagesHeading(QStringLiteral("CARDS FROM A BUILDER (100,000 ROWS)")));
  right->addWidget(galleryBuiltCards());
  left->addStretch();
  columns->addLayout(left, 1);
  if (!narrow) {
    right->addStretch();
    columns->addLayout(right, 1);
  }
  scroll->setWidget(body);
  hostLayout->addWidget(scroll, 1);
  return side;
}
