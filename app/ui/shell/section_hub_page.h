#pragma once
// A hub of a business app: a scrolling page of module cards grouped under
// headings, each card opening its section. Under the page bar (the title as
// a tab root, so never a back control) a hero card comes first on a window
// at least 640 wide, or when a headline or subtitle is given: the app's
// large module glyph, the headline (else the title), the subtitle and the
// count of modules. Groups keep the order of their first appearance; the
// scroll position is kept for the session of the app under
// "section-hub-" + id.
#include "app_export.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_widget.h"
#include "ui/shell/section_hub.h"

#include <QHash>
#include <QList>
#include <QPointer>

class QVBoxLayout;

namespace kivo::ui {

class KivoModuleGlyph;
class KivoPageBar;
class KivoPageList;
class Label;

// One module's card: the small glyph on a soft accent tile, the title with
// a chevron, the description below.
class KIVO_APP_EXPORT SectionHubCard : public KitControl {
  Q_OBJECT
 public:
  explicit SectionHubCard(const SectionHubModule& module, QWidget* parent = nullptr);
  Label* titleLabel() const { return title_; }
  Label* descriptionLabel() const { return description_; }
  KivoModuleGlyph* glyph() const { return glyph_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* event) override;

 private:
  void restyle();
  QWidget* tile_;
  KivoModuleGlyph* glyph_;
  Label* title_;
  Label* description_;
  class IconView* chevron_;
};

class KIVO_APP_EXPORT SectionHubPage : public KitWidget {
  Q_OBJECT
 public:
  struct Params {
    QString id;
    QString title;
    QString headline;  // may be empty
    QString subtitle;  // may be empty
    QList<SectionHubModule> modules;
  };
  explicit SectionHubPage(Params params, QWidget* parent = nullptr);
  ~SectionHubPage() override;
  const Params& params() const { return params_; }

  // The modules grouped: groups in order of first appearance, modules of a
  // group in their given order.
  static QList<QList<SectionHubModule>> grouped(const QList<SectionHubModule>& modules);
  // The storage key of the scroll position.
  QString storageKey() const { return QStringLiteral("section-hub-") + params_.id; }

  KivoPageBar* pageBar() const { return bar_; }
  KivoPageList* body() const;
  // The hero card; null when none shows.
  QWidget* hero() const { return hero_; }
  Label* heroCount() const { return heroCount_; }
  QList<SectionHubCard*> cards() const { return cards_; }
  QList<Label*> headings() const { return headings_; }
  // Opens the module with this id, as a tap on its card would.
  bool open(const QString& id);

 protected:
  void environmentChanged() override;

 private:
  void build();
  bool wantsHero() const;
  Params params_;
  QVBoxLayout* column_;
  KivoPageBar* bar_;
  QPointer<KivoPageList> list_;
  QWidget* hero_ = nullptr;
  Label* heroCount_ = nullptr;
  QList<SectionHubCard*> cards_;
  QList<Label*> headings_;
  bool builtHero_ = false;
  bool built_ = false;
};

namespace section_hub {
// Scroll positions of hub pages by storage key, kept while the app runs.
KIVO_APP_EXPORT QHash<QString, int>& storedScroll();
}  // namespace section_hub

}  // namespace kivo::ui
