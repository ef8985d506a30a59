// The demo calendar's calendars: the lists, calendar writes, visibility,
// members, the subscription feed and the iCalendar import (preview with a
// review token, then the import of the chosen events).
#include <QJsonDocument>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <algorithm>

#include "workspace/demo_calendar.h"

namespace kivo::workspace {

namespace demo_calendar_manage_detail {

const QStringList& calendarColors() {
  static const QStringList colors = {QStringLiteral("#1677ff"), QStringLiteral("#52c41a"), QStringLiteral("#faad14"),
                                     QStringLiteral("#ff4d4f"), QStringLiteral("#722ed1"), QStringLiteral("#13c2c2"),
                                     QStringLiteral("#3366cc")};
  return colors;
}

const QStringList& eventColors() {
  static const QStringList colors = {QStringLiteral("#c15b47"), QStringLiteral("#1677ff"), QStringLiteral("#52c41a"),
                                     QStringLiteral("#faad14"), QStringLiteral("#ff4d4f"), QStringLiteral("#722ed1"),
                                     QStringLiteral("#13c2c2"), QStringLiteral("#eb2f96"), QStringLiteral("#fa8c16")};
  return colors;
}

Reply invalidField(const QString& field, const QString& message) {
  return Reply::error(422, message, QStringLiteral("validation_failed"), QJsonObject{{field, QJsonArray{message}}});
}

Reply noCalendar() { return Reply::error(404, QStringLiteral("Calendar not found.")); }
Reply notYours() { return Reply::error(403, QStringLiteral("You may not change this calendar.")); }

constexpr qsizetype kLargestFile = 1048576;
constexpr int kLongestSeries = 1000;
constexpr qint64 kReviewSeconds = 30 * 60;

// One VEVENT of a calendar file.
struct IcsEvent {
  QString uid;
  QString summary;
  QDateTime start;  // UTC
  QDateTime end;
  bool allDay = false;
  QString zone;  // the zone its times are read in
  QHash<QString, QString> rule;  // RRULE parts: FREQ, INTERVAL, COUNT, UNTIL
};

// "20270301", "20270301T090000", "20270301T090000Z" in `zone` (a TZID
// parameter overrides it); invalid when it does not read.
QDateTime icsTime(const QString& value, const QTimeZone& zone, bool* dateOnly) {
  *dateOnly = value.size() == 8;
  if (*dateOnly) {
    const QDate date = QDate::fromString(value, QStringLiteral("yyyyMMdd"));
    return date.isValid() ? QDateTime(date, QTime(0, 0), zone).toUTC() : QDateTime();
  }
  const bool utc = value.endsWith(QLatin1Char('Z'));
  const QString plain = utc ? value.chopped(1) : value;
  const QDateTime local = QDateTime::fromString(plain, QStringLiteral("yyyyMMdd'T'HHmmss"));
  if (!local.isValid()) return {};
  return QDateTime(local.date(), local.time(), utc ? QTimeZone::utc() : zone).toUTC();
}

// The events of a calendar file; none when it is no calendar at all.
std::optional<QList<IcsEvent>> parseIcs(const QString& content, const QTimeZone& zone, QStringList* warnings) {
  QStringList lines;
  for (QString line : content.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if ((line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'))) && !lines.isEmpty())
      lines.last() += line.mid(1);  // a folded line goes on
    else if (!line.trimmed().isEmpty())
      lines.append(line);
  }
  if (lines.isEmpty() || lines.first().trimmed().compare(QLatin1String("BEGIN:VCALENDAR"), Qt::CaseInsensitive) != 0)
    return std::nullopt;
  QList<IcsEvent> events;
  std::optional<IcsEvent> current;
  bool ended = false;
  int withoutStart = 0;
  for (const QString& line : lines) {
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 1) continue;
    const QStringList head = line.left(colon).split(QLatin1Char(';'));
    const QString name = head.first().toUpper();
    const QString value = line.mid(colon + 1).trimmed();
    if (name == QLatin1String("BEGIN") && value.compare(QLatin1String("VEVENT"), Qt::CaseInsensitive) == 0) {
      if (current) return std::nullopt;  // an event inside an event
      current = IcsEvent{};
      current->zone = QString::fromUtf8(zone.id());
      continue;
    }
    if (name == QLatin1String("END") && value.compare(QLatin1String("VEVENT"), Qt::CaseInsensitive) == 0) {
      if (!current) return std::nullopt;
      if (!current->start.isValid()) {
        ++withoutStart;
      } else {
        if (!current->end.isValid() || current->end < current->start)
          current->end = current->allDay ? current->start.addDays(1) : current->start;
        events.append(*current);
      }
      current.reset();
      continue;
    }
    if (name == QLatin1String("END") && value.compare(QLatin1String("VCALENDAR"), Qt::CaseInsensitive) == 0) {
      ended = true;
      continue;
    }
    if (!current) continue;
    if (name == QLatin1String("UID")) current->uid = value;
    else if (name == QLatin1String("SUMMARY")) current->summary = QString(value).replace(QLatin1String("\\,"), QLatin1String(",")).replace(QLatin1String("\\n"), QLatin1String("\n"));
    else if (name == QLatin1String("RRULE")) {
      for (const QString& part : value.split(QLatin1Char(';'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq > 0) current->rule.insert(part.left(eq).toUpper(), part.mid(eq + 1));
      }
    } else if (name == QLatin1String("DTSTART") || name == QLatin1String("DTEND")) {
      QTimeZone eventZone = zone;
      for (const QString& param : head.mid(1))
        if (param.startsWith(QLatin1String("TZID="), Qt::CaseInsensitive)) {
          const QTimeZone named(param.mid(5).toUtf8());
          if (named.isValid()) {
            eventZone = named;
            current->zone = QString::fromUtf8(named.id());
          }
        }
      bool dateOnly = false;
      const QDateTime time = icsTime(value, eventZone, &dateOnly);
      if (name == QLatin1String("DTSTART")) {
        current->start = time;
        current->allDay = dateOnly;
      } else {
        current->end = time;
      }
    }
  }
  if (current || !ended) return std::nullopt;  // cut off before its end
  if (withoutStart > 0)
    warnings->append(QStringLiteral("%1 event(s) without a start time were left out.").arg(withoutStart));
  return events;
}

// The starts of a VEVENT's occurrences (one for a single event), at most up
// to `until`.
QList<QDateTime> icsStarts(const IcsEvent& e, const QDateTime& until) {
  if (e.rule.isEmpty()) return {e.start};
  const QString freq = e.rule.value(QStringLiteral("FREQ")).toUpper();
  const int interval = std::max(1, e.rule.value(QStringLiteral("INTERVAL"), QStringLiteral("1")).toInt());
  const int count = e.rule.value(QStringLiteral("COUNT")).toInt();
  bool dateOnly = false;
  QString untilText = e.rule.value(QStringLiteral("UNTIL"));
  if (untilText.size() > 8 && !untilText.endsWith(QLatin1Char('Z'))) untilText += QLatin1Char('Z');
  const QDateTime last = untilText.isEmpty() ? QDateTime() : icsTime(untilText, QTimeZone::utc(), &dateOnly);
  const QTimeZone zone(e.zone.toUtf8());
  const QDateTime first = e.start.toTimeZone(zone.isValid() ? zone : QTimeZone::utc());
  QList<QDateTime> starts;
  for (int i = 0; i < kLongestSeries; ++i) {
    QDateTime next;
    if (freq == QLatin1String("DAILY")) next = QDateTime(first.date().addDays(qint64(i) * interval), first.time(), first.timeZone());
    else if (freq == QLatin1String("WEEKLY")) next = QDateTime(first.date().addDays(qint64(i) * 7 * interval), first.time(), first.timeZone());
    else if (freq == QLatin1String("MONTHLY")) next = QDateTime(first.date().addMonths(i * interval), first.time(), first.timeZone());
    else if (freq == QLatin1String("YEARLY")) next = QDateTime(first.date().addYears(i * interval), first.time(), first.timeZone());
    else return {e.start};
    next = next.toUTC();
    if ((count > 0 && i >= count) || (last.isValid() && next > last) || next >= until) break;
    starts.append(next);
  }
  return starts;
}

}  // namespace demo_calendar_manage_detail

namespace dcm = demo_calendar_manage_detail;

QJsonObject DemoCalendar::calendarMap(const DemoCalendarRecord& c, qint64 userId) const {
  const QString role = roleOf(c, userId);
  const bool owner = c.ownerId == userId;
  return {{"id", c.id},
          {"name", c.name},
          {"color", c.color},
          {"display_color", c.color},
          {"is_hidden", c.hiddenBy.contains(userId)},
          {"can_write_events", canWrite(c, userId) && c.active},
          {"role", role},
          {"is_active", c.active},
          {"is_personal", c.personal},
          {"is_shared", c.shared},
          {"can_edit_settings", owner},
          {"can_share", owner},
          {"can_delete", owner && !c.personal},
          {"owner", QJsonObject{{"id", c.ownerId}, {"name", userName(c.ownerId)}}}};
}

Reply DemoCalendar::manage(const Request& r) {
  QList<const DemoCalendarRecord*> shown;
  for (const DemoCalendarRecord& c : m_calendars)
    if (canSee(c, r.userId)) shown.append(&c);
  // The user's own calendar first, then the others as made.
  std::stable_sort(shown.begin(), shown.end(), [&r](const DemoCalendarRecord* a, const DemoCalendarRecord* b) {
    return (a->personal && a->ownerId == r.userId) > (b->personal && b->ownerId == r.userId);
  });
  QJsonArray calendars;
  for (const DemoCalendarRecord* c : shown) calendars.append(calendarMap(*c, r.userId));
  return Reply::json(QJsonObject{{"calendars", calendars},
                                 {"can_create", canCreate},
                                 {"colors", QJsonArray::fromStringList(dcm::calendarColors())}});
}

Reply DemoCalendar::writable(const Request& r) {
  QJsonArray calendars;
  const DemoCalendarRecord* own = personalCalendar(r.userId);
  if (own) calendars.append(QJsonObject{{"id", own->id}, {"name", own->name}, {"color", own->color}});
  for (const DemoCalendarRecord& c : m_calendars)
    if (&c != own && c.active && canWrite(c, r.userId))
      calendars.append(QJsonObject{{"id", c.id}, {"name", c.name}, {"color", c.color}});
  return Reply::json(QJsonObject{{"calendars", calendars},
                                 {"event_colors", QJsonArray::fromStringList(dcm::eventColors())},
                                 {"timezone", QString::fromUtf8(QTimeZone::systemTimeZoneId())}});
}

Reply DemoCalendar::createCalendar(const Request& r) {
  if (!canCreate) return Reply::error(403, QStringLiteral("You may not create calendars."));
  const QJsonObject body = r.json();
  const QString name = body.value("name").toString().trimmed();
  if (name.isEmpty() || name.size() > 120)
    return dcm::invalidField(QStringLiteral("name"), QStringLiteral("The name must have 1 to 120 characters."));
  const QJsonValue color = body.value("color");
  if (!color.isNull() && !color.isUndefined() && !dcm::calendarColors().contains(color.toString()))
    return dcm::invalidField(QStringLiteral("color"), QStringLiteral("The colour is not offered."));
  DemoCalendarRecord c;
  c.id = m_nextCalendar++;
  c.name = name;
  c.color = color.isString() ? color.toString() : dcm::calendarColors().first();
  c.ownerId = r.userId;
  c.shared = body.value("is_shared").toBool(true);
  m_calendars.append(c);
  return Reply::json(201, QJsonObject{{"calendar", calendarMap(c, r.userId)}});
}

Reply DemoCalendar::editCalendar(const Request& r) {
  DemoCalendarRecord* c = calendar(r.paramInt(QStringLiteral("id")));
  if (!c || !canSee(*c, r.userId)) return dcm::noCalendar();
  if (c->ownerId != r.userId) return dcm::notYours();
  const QJsonObject body = r.json();
  DemoCalendarRecord changed = *c;
  if (body.contains("name")) {
    changed.name = body.value("name").toString().trimmed();
    if (changed.name.isEmpty() || changed.name.size() > 120)
      return dcm::invalidField(QStringLiteral("name"), QStringLiteral("The name must have 1 to 120 characters."));
  }
  if (body.contains("color") && !body.value("color").isNull()) {
    if (!dcm::calendarColors().contains(body.value("color").toString()))
      return dcm::invalidField(QStringLiteral("color"), QStringLiteral("The colour is not offered."));
    changed.color = body.value("color").toString();
  }
  if (body.contains("is_shared") && !c->personal) changed.shared = body.value("is_shared").toBool();
  if (body.contains("is_active")) {
    if (c->personal)
      return dcm::invalidField(QStringLiteral("is_active"), QStringLiteral("Your own calendar cannot be archived."));
    changed.active = body.value("is_active").toBool();
  }
  *c = changed;
  return Reply::json(QJsonObject{{"calendar", calendarMap(*c, r.userId)}});
}

Reply DemoCalendar::deleteCalendar(const Request& r) {
  const qint64 id = r.paramInt(QStringLiteral("id"));
  DemoCalendarRecord* c = calendar(id);
  if (!c || !canSee(*c, r.userId)) return dcm::noCalendar();
  if (c->ownerId != r.userId || c->personal) return dcm::notYours();
  m_calendars.removeIf([id](const DemoCalendarRecord& each) { return each.id == id; });
  for (auto it = m_events.begin(); it != m_events.end();)
    it = it->calendarId == id ? m_events.erase(it) : std::next(it);
  return Reply::json(QJsonObject{{"ok", true}});
}

Reply DemoCalendar::visibility(const Request& r) {
  DemoCalendarRecord* c = calendar(r.paramInt(QStringLiteral("id")));
  if (!c || !canSee(*c, r.userId)) return dcm::noCalendar();
  const QJsonValue hidden = r.json().value("hidden");
  if (!hidden.isBool()) return dcm::invalidField(QStringLiteral("hidden"), QStringLiteral("Say whether to hide the calendar."));
  if (hidden.toBool()) c->hiddenBy.insert(r.userId);
  else c->hiddenBy.remove(r.userId);
  return Reply::json(QJsonObject{{"ok", true}, {"hidden", hidden}});
}

Reply DemoCalendar::members(const Request& r) {
  const DemoCalendarRecord* c = calendar(r.paramInt(QStringLiteral("id")));
  if (!c || !canSee(*c, r.userId)) return dcm::noCalendar();
  QJsonArray list;
  for (const DemoCalendarRecord::Member& m : c->members) {
    QString email;
    if (const DemoUser* u = m_server->demo().user(m.userId)) email = u->email;
    for (const Person& p : m_directory)
      if (p.id == m.userId) email = p.email;
    list.append(QJsonObject{{"id", m.id}, {"user_id", m.userId}, {"name", userName(m.userId)}, {"email", email}, {"role", m.role}});
  }
  return Reply::json(QJsonObject{{"owner", QJsonObject{{"id", c->ownerId}, {"name", userName(c->ownerId)}}},
                                 {"can_manage", c->ownerId == r.userId},
                                 {"members", list}});
}

Reply DemoCalendar::share(const Request& r) {
  DemoCalendarRecord* c = calendar(r.paramInt(QStringLiteral("id")));
  if (!c || !canSee(*c, r.userId)) return dcm::noCalendar();
  if (c->ownerId != r.userId) return dcm::notYours();
  const QJsonObject body = r.json();
  const QJsonValue idValue = body.value("user_id");
  const qint64 userId = idValue.isDouble() ? qint64(idValue.toDouble()) : idValue.toString().toLongLong();
  const QString role = body.value("role").toString();
  if (!knownUser(userId) || userId == c->ownerId)
    return dcm::invalidField(QStringLiteral("user_id"), QStringLiteral("Choose someone else in the workspace."));
  if (role != QLatin1String("viewer") && role != QLatin1String("editor"))
    return dcm::invalidField(QStringLiteral("role"), QStringLiteral("The role is not viewer or editor."));
  DemoCalendarRecord::Member* member = nullptr;
  for (DemoCalendarRecord::Member& m : c->members)
    if (m.userId == userId) member = &m;
  if (!member) {
    c->members.append({m_nextMembership++, userId, role});
    member = &c->members.last();
  }
  member->role = role;
  return Reply::json(QJsonObject{{"member", QJsonObject{{"id", member->id}, {"user_id", userId},
                                                        {"name", userName(userId)}, {"role", role}}}});
}

Reply DemoCalendar::unshare(const Request& r) {
  DemoCalendarRecord* c = calendar(r.paramInt(QStringLiteral("id")));
  if (!c || !canSee(*c, r.userId)) return dcm::noCalendar();
  if (c->ownerId != r.userId) return dcm::notYours();
  const qint64 membership = r.paramInt(QStringLiteral("member"));
  qint64 userId = 0;
  for (const DemoCalendarRecord::Member& m : c->members)
    if (m.id == membership) userId = m.userId;
  if (userId == 0) return Reply::error(404, QStringLiteral("Member not found."));
  c->members.removeIf([membership](const DemoCalendarRecord::Member& m) { return m.id == membership; });
  c->hiddenBy.remove(userId);
  return Reply::json(QJsonObject{{"ok", true}});
}

Reply DemoCalendar::feed(const Request& r) {
  if (r.method == "DELETE") {
    m_feeds.remove(r.userId);
    return Reply::json(QJsonObject{{"ok", true}});
  }
  if (r.method == "POST" || !m_feeds.contains(r.userId))
    m_feeds.insert(r.userId, QUuid::createUuid().toString(QUuid::Id128));
  const QString address = QStringLiteral("127.0.0.1:%1/calendar/feed/%2.ics").arg(m_server->port()).arg(m_feeds.value(r.userId));
  return Reply::json(QJsonObject{{"webcal_url", QStringLiteral("webcal://") + address},
                                 {"url", QStringLiteral("http://") + address}});
}

Reply DemoCalendar::preview(const Request& r) {
  const QJsonObject body = r.json();
  const qint64 calendarId = body.value("calendar_id").toInteger();
  const DemoCalendarRecord* target = calendar(calendarId);
  if (!target || !target->active || !canWrite(*target, r.userId))
    return dcm::invalidField(QStringLiteral("calendar_id"), QStringLiteral("You cannot add events to this calendar."));
  const QString content = body.value("content").toString();
  if (content.trimmed().isEmpty())
    return dcm::invalidField(QStringLiteral("content"), QStringLiteral("Choose a calendar file."));
  if (content.toUtf8().size() > dcm::kLargestFile)
    return dcm::invalidField(QStringLiteral("content"), QStringLiteral("The file is larger than 1 MiB."));
  const QDate from = QDate::fromString(body.value("from").toString(), QStringLiteral("yyyy-MM-dd"));
  const QDate through = QDate::fromString(body.value("through").toString(), QStringLiteral("yyyy-MM-dd"));
  if (!from.isValid()) return dcm::invalidField(QStringLiteral("from"), QStringLiteral("The first day is not a date."));
  if (!through.isValid() || through < from)
    return dcm::invalidField(QStringLiteral("through"), QStringLiteral("The last day must be a date on or after the first."));
  const QTimeZone zone(body.value("timezone").toString().trimmed().toUtf8());
  if (!zone.isValid()) return dcm::invalidField(QStringLiteral("timezone"), QStringLiteral("The time zone is not known."));

  QStringList warnings;
  const auto parsed = dcm::parseIcs(content, zone, &warnings);
  if (!parsed)
    return Reply::error(422, QStringLiteral("The file is not a valid iCalendar file."), QStringLiteral("invalid_calendar_file"),
                        QJsonObject{{"content", QJsonArray{QStringLiteral("The file is not a valid iCalendar file.")}}});
  const QDateTime windowStart = QDateTime(from, QTime(0, 0), zone).toUTC();
  const QDateTime windowEnd = QDateTime(through.addDays(1), QTime(0, 0), zone).toUTC();

  Review review;
  review.userId = r.userId;
  review.expires = now().toUTC().addSecs(dcm::kReviewSeconds);
  int outside = 0;
  int index = 0;
  for (const dcm::IcsEvent& e : *parsed) {
    ++index;
    const QString uid = e.uid.isEmpty() ? QStringLiteral("event-%1").arg(index) : e.uid;
    const qint64 length = e.start.secsTo(e.end);
    for (const QDateTime& start : dcm::icsStarts(e, windowEnd)) {
      const QDateTime end = start.addSecs(length);
      if (!(start < windowEnd && (end > windowStart || (end == start && start >= windowStart)))) {
        ++outside;
        continue;
      }
      const bool series = !e.rule.isEmpty();
      const QString key = series ? uid + QLatin1Char('@') + utcText(start) : uid;
      bool duplicate = false;
      for (const DemoCalendarEvent& existing : m_events)
        if (existing.calendarId == calendarId &&
            (existing.importUid == key || (!existing.recurring() && existing.title == e.summary && existing.start == start)))
          duplicate = true;
      const QTimeZone eventZone(e.zone.toUtf8());
      auto shown = [&](const QDateTime& t) {
        return e.allDay ? t.toTimeZone(eventZone).date().toString(Qt::ISODate) : utcText(t);
      };
      review.events.append(QJsonObject{{"key", key}, {"uid", uid}, {"title", e.summary},
                                       {"starts_at", shown(start)}, {"ends_at", shown(end)},
                                       {"all_day", e.allDay}, {"duplicate", duplicate},
                                       {"from_series", series}, {"timezone", e.zone}});
      review.parsed.append(QJsonObject{{"key", key}, {"title", e.summary}, {"starts_at", utcText(start)},
                                       {"ends_at", utcText(end)}, {"all_day", e.allDay}, {"duplicate", duplicate}});
    }
  }
  if (outside > 0) warnings.append(QStringLiteral("%1 event(s) outside the chosen dates were left out.").arg(outside));
  QJsonObject inputs = body;
  review.inputs = QJsonDocument(QJsonArray{inputs.value("calendar_id"), inputs.value("content"), inputs.value("from"),
                                           inputs.value("through"), inputs.value("timezone")})
                      .toJson(QJsonDocument::Compact);
  const QString token = QUuid::createUuid().toString(QUuid::Id128);
  m_reviews.insert(token, review);
  return Reply::json(QJsonObject{{"review_token", token},
                                 {"expires", utcText(review.expires)},
                                 {"events", review.events},
                                 {"warnings", QJsonArray::fromStringList(warnings)}});
}

Reply DemoCalendar::importEvents(const Request& r) {
  const QJsonObject body = r.json();
  const QString token = body.value("review_token").toString();
  const auto found = m_reviews.constFind(token);
  if (token.isEmpty() || found == m_reviews.cend() || found->userId != r.userId)
    return dcm::invalidField(QStringLiteral("review_token"), QStringLiteral("Preview the file again before importing."));
  const Review review = *found;
  if (now().toUTC() > review.expires) {
    m_reviews.remove(token);
    return dcm::invalidField(QStringLiteral("review_token"), QStringLiteral("The preview has expired; preview the file again."));
  }
  const QByteArray inputs = QJsonDocument(QJsonArray{body.value("calendar_id"), body.value("content"), body.value("from"),
                                                     body.value("through"), body.value("timezone")})
                                .toJson(QJsonDocument::Compact);
  if (inputs != review.inputs)
    return dcm::invalidField(QStringLiteral("review_token"), QStringLiteral("The file or the choices changed since the preview."));
  QSet<QString> chosen;
  for (const QJsonValue& v : body.value("selected").toArray()) chosen.insert(v.toString());
  if (chosen.isEmpty()) return dcm::invalidField(QStringLiteral("selected"), QStringLiteral("Choose at least one event."));
  QSet<QString> known;
  for (const QJsonObject& e : review.parsed) known.insert(e.value("key").toString());
  for (const QString& key : chosen)
    if (!known.contains(key)) return dcm::invalidField(QStringLiteral("selected"), QStringLiteral("An event chosen is not in the preview."));
  const qint64 calendarId = body.value("calendar_id").toInteger();
  const DemoCalendarRecord* target = calendar(calendarId);
  if (!target || !target->active || !canWrite(*target, r.userId))
    return dcm::invalidField(QStringLiteral("calendar_id"), QStringLiteral("You cannot add events to this calendar."));
  int imported = 0;
  for (const QJsonObject& parsed : review.parsed) {
    const QString key = parsed.value("key").toString();
    if (!chosen.contains(key) || parsed.value("duplicate").toBool()) continue;
    if (std::any_of(m_events.cbegin(), m_events.cend(), [&](const DemoCalendarEvent& e) {
          return e.calendarId == calendarId && e.importUid == key;
        }))
      continue;
    DemoCalendarEvent e;
    e.calendarId = calendarId;
    e.ownerId = r.userId;
    e.title = parsed.value("title").toString();
    e.start = QDateTime::fromString(parsed.value("starts_at").toString(), Qt::ISODateWithMs).toUTC();
    e.end = QDateTime::fromString(parsed.value("ends_at").toString(), Qt::ISODateWithMs).toUTC();
    e.allDay = parsed.value("all_day").toBool();
    e.importUid = key;
    e.participants = {{r.userId, QStringLiteral("host"), QStringLiteral("accepted")}};
    addEvent(e);
    ++imported;
  }
  m_reviews.remove(token);
  return Reply::json(QJsonObject{{"imported", imported}, {"skipped", int(review.parsed.size()) - imported}});
}

}  // namespace kivo::workspace
