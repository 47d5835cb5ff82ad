/*
 * Offers free functions over the data sets: running statements, paging through a result, looking
 * up the catalog, drawing ids, reading configuration documents, writing the log and quoting text.
 * The overloads for queries and tables narrow down to a few that do the work, return false on
 * failure and leave the message in the data set or the caller's string. Paging keeps its position,
 * edge keys and row count in the caller's property record, so the same record must be passed from
 * move to move, starting with ddNew. The log draws its ids from the same counter table as other
 * callers.
 */
#include "DornethPrivate.h"

#include <QRegularExpression>
#include <algorithm>

#include "Palvere.h"

using dorneth::RunResult;

// ---------------------------------------------------------------------------------------------
// Statements

bool ExecADOQuery(const QString& sql, TADOQuery& query, bool open, bool secondFlag,
                  const QString& /*text*/) {
    // A non-const string selects the overload that does the work; passing the const text on would
    // call this function again. The message stays readable in query.LastError().
    QString msg;
    return ExecADOQuery(sql, query, open, secondFlag, msg);
}

bool ExecADOQuery(const QString& sql, TADOQuery* query, bool open, bool secondFlag,
                  const QString& text) {
    if (!query) {
        dorneth::setLastError(QStringLiteral("查询对象为空"));
        return false;
    }
    return ExecADOQuery(sql, *query, open, secondFlag, text);
}

bool ExecADOQuery(const QString& sql, TADOQuery& query, bool open, bool /*secondFlag*/,
                  QString& msg) {
    // The statement replaces the query's text; parameters set beforehand are kept when the
    // text is the one they were set for.
    if (query.SQL() != sql) query.SetSQL(sql);
    const bool ok = open ? query.Open() : query.ExecSQL();
    // Written on failure only, so a message from an earlier call survives a success. Go by the
    // return value.
    if (!ok) msg = query.LastError();
    return ok;
}

bool ExecADOQuery(const QString& sql, TADOQuery& query, bool open, const TDBParams& params,
                  QString* msg) {
    // Unlike the overload above, this one resets the text even when it is unchanged. That empties
    // the parameter list, so SetParams() takes the new one whole and nothing is left from the last
    // run.
    query.SetSQL(sql);
    query.SetParams(params);
    const bool ok = open ? query.Open() : query.ExecSQL();
    if (!ok && msg) *msg = query.LastError();
    return ok;
}

bool ExecADOTable(const QString& table, TADOTable& t, QString& msg) {
    t.SetTableName(table);
    if (!t.Open()) {
        msg = t.LastError();
        return false;
    }
    return true;
}

bool ExecADOTable(const QString& table, TADOTable* t, QString& msg) {
    if (!t) {
        msg = QStringLiteral("数据表对象为空");
        return false;
    }
    return ExecADOTable(table, *t, msg);
}

bool ExecADOTable(const QString& table, TADOTable& t, const QString& /*text*/) {
    QString msg;
    return ExecADOTable(table, t, msg);
}

bool ExecADOQueryMsg(const QString& connectionName, const QString& sql, TADOQuery& query,
                     QString& msg, int /*a*/, int /*b*/) {
    // An empty name means the main connection.
    TDBConnection* c = DBConnection(connectionName.isEmpty()
                                        ? QString::fromLatin1(kMainConnectionName)
                                        : connectionName);
    if (!c) {
        msg = QStringLiteral("数据库连接 %1 没有打开").arg(connectionName);
        dorneth::setLastError(msg);
        return false;
    }
    // The query stays bound to this connection after the call, for later statements too.
    query.SetConnection(c);
    query.SetSQL(sql);
    if (!query.Open()) {
        msg = query.LastError();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Paging

void SetDataDivPageProp(TDataDivPageProp& p, int direction, int pageNo, int pageSize,
                        const QString& keyField) {
    p.Direction = direction;
    p.PageNo = pageNo;
    p.PageSize = pageSize > 0 ? pageSize : 100;
    // An empty name keeps the key field set earlier.
    if (!keyField.isEmpty()) p.KeyField = keyField;
    // Other directions must keep these values: the next move starts from the edge keys and the
    // count that the last one left here.
    if (direction == ddNew) {
        p.CurrentPage = 0;
        p.PageCount = 0;
        p.RecordCount = 0;
        p.FirstKey = kNoEarlierPageMark;
        p.LastKey = kNoLaterPageMark;
        p.PageFirstKey = 0;
        p.PageLastKey = 0;
        p.CountedStatement.clear();
        p.CountedWrites = p.CountedVersion = -1;
    }
}

void SetDataDivPageProp(TDataDivPageProp& p, int direction, int pageNo, const QString& keyField,
                        int pageSize) {
    // Same as above with page size and key field swapped; the type of the fourth argument decides
    // which overload is called.
    SetDataDivPageProp(p, direction, pageNo, pageSize, keyField);
}

bool ExecADODivPageQuery(const QString& sql, TADOQuery* query, TDataDivPageProp& p) {
    if (!query) {
        dorneth::setLastError(QStringLiteral("查询对象为空"));
        return false;
    }
    return ExecADODivPageQuery(sql, *query, p);
}

// Next and prior pages are found by key, not by counting rows, so they stay quick deep in a list
// and don't shift when earlier rows come or go. One row more than a page is read to learn whether
// another page follows. The key must be a unique whole number: edge keys are kept as 64-bit
// integers, and rows sharing the key at a page edge would be skipped.
bool ExecADODivPageQuery(const QString& sql, TADOQuery& q, TDataDivPageProp& p) {
    static const QRegularExpression identRx(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    const QString key = p.KeyField.trimmed();
    // The key becomes part of the SQL text and can't be bound, so just a plain name with at most
    // one qualifier is let through.
    if (!identRx.match(key).hasMatch()) {
        q.setError(QStringLiteral("分页关键字段“%1”无效").arg(p.KeyField));
        return false;
    }
    // The outer SELECT sees the column without its table prefix: "a.id" becomes "id". Without a
    // dot lastIndexOf gives -1 and the whole name is kept.
    const QString col = key.mid(key.lastIndexOf(u'.') + 1);
    const int size = p.PageSize > 0 ? p.PageSize : 100;
    // A copy, because each SetSQL() below empties the query's own list.
    const TDBParams base = q.Params();
    // Wrapped as a subquery so that a condition, order and limit can be added whatever clauses the
    // caller's statement has.
    const QString inner = QStringLiteral("SELECT * FROM (%1) AS wexo_page").arg(sql);

    auto runPage = [&](const QString& where, const QString& order, qint64 limit, qint64 offset,
                       const TDBParams& extra) {
        QString s = inner;
        if (!where.isEmpty()) s += QStringLiteral(" WHERE ") + where;
        s += QStringLiteral(" ORDER BY %1 %2 LIMIT %3").arg(col, order).arg(limit);
        if (offset > 0) s += QStringLiteral(" OFFSET %1").arg(offset);
        q.SetSQL(s);
        // The first call fills the emptied list, the second merges by name. The name wexo_key is
        // therefore reserved; a caller's parameter of that name would be overwritten.
        q.SetParams(base);
        q.SetParams(extra);
        return q.Open();
    };

    int dir = p.Direction;
    // Without a current page there are no edge keys to move from, so the list is started afresh.
    // This also applies after an empty result.
    if (p.CurrentPage <= 0 && dir != ddNew) dir = ddNew;
    // The count a move to the first, the last or a numbered page would take again is still
    // the one taken before when the statement, its values and the database are as they were.
    dorneth::ChangeStamp now;
    const bool stamped = dorneth::changeStamp(q.Connection(), now);
    // The signature joins connection, statement and parameters with a separator character, so
    // neighbouring parts can't run together. The type id keeps the number 1 apart from the text
    // "1".
    QString counted = QString::number(now.connection) + QChar(0x1f) + sql;
    for (const TDBParam& b : base)
        counted += QChar(0x1f) + b.Name + QChar(u'=') + QString::number(b.Value.typeId()) + QChar(u':') +
                   b.Value.toString();
    const bool known = stamped && p.CountedStatement == counted && p.CountedWrites == now.written &&
                       p.CountedVersion == now.version;
    // Next and prior work from keys and do without a count, so they don't take one even if the
    // data has changed.
    const bool recount = dir == ddNew || ((dir == ddFirst || dir == ddLast || dir == ddGoto) && !known);
    if (recount) {
        q.SetSQL(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(sql));
        q.SetParams(base);
        if (!q.Open()) {
            // The query gets the caller's statement back on failure as well, since q.Params() is
            // the base of the next move.
            q.SetSQL(sql);
            q.SetParams(base);
            return false;
        }
        p.RecordCount = q.Fields(0).AsInteger();
        // Rounds up: 101 rows at 50 a page give (101 + 49) / 50 = 3 pages.
        p.PageCount = p.RecordCount == 0 ? 0 : (p.RecordCount + size - 1) / size;
        // stamped before the count: a change made while it ran makes the next move count again
        p.CountedStatement = stamped ? counted : QString();
        p.CountedWrites = now.written;
        p.CountedVersion = now.version;
    }

    bool ok = false;
    bool reversed = false;
    bool hasEarlier = false;
    bool hasLater = false;
    int page = 1;
    const TDBParam lastKey{QStringLiteral("wexo_key"), p.PageLastKey};
    const TDBParam firstKey{QStringLiteral("wexo_key"), p.PageFirstKey};
    const QString gt = col + QStringLiteral(" > :wexo_key");
    const QString ge = col + QStringLiteral(" >= :wexo_key");
    const QString lt = col + QStringLiteral(" < :wexo_key");

    switch (dir) {
    case ddNext:
        if (p.LastKey == kNoLaterPageMark) {  // no later page: the current one again
            // Reads from the current page's own first key, so rows added behind it since then show
            // up and can open a later page.
            ok = runPage(ge, QStringLiteral("ASC"), size + 1, 0, {firstKey});
            page = p.CurrentPage;
            hasEarlier = p.FirstKey != kNoEarlierPageMark;
        } else {
            ok = runPage(gt, QStringLiteral("ASC"), size + 1, 0, {lastKey});
            page = p.CurrentPage + 1;
            hasEarlier = true;
        }
        break;
    case ddPrior:
        if (p.FirstKey == kNoEarlierPageMark || p.CurrentPage <= 1) {
            ok = runPage(QString(), QStringLiteral("ASC"), size + 1, 0, {});
            page = 1;
        } else {
            // Descending order yields the rows nearest before the current page. With keys 1 to 9,
            // three a page, and 7 to 9 shown, it reads 6, 5, 4, 3; the 3 proves an earlier page
            // and is cut, and reversing gives 4, 5, 6.
            ok = runPage(lt, QStringLiteral("DESC"), size + 1, 0, {firstKey});
            reversed = true;
            page = std::max(1, p.CurrentPage - 1);
            hasLater = true;
        }
        break;
    case ddGoto: {
        // The inner max keeps the upper bound from falling below 1 on an empty list, which
        // std::clamp does not allow. Page 9 of 4 becomes page 4.
        page = std::clamp(p.PageNo, 1, std::max(1, p.PageCount));
        // Widened before multiplying, as the product can exceed an int.
        const qint64 offset = qint64(page - 1) * size;
        // Far into a long list the key that opens the page is found over the keys alone, then
        // the page from it: an OFFSET over whole rows would carry every row before the page
        // through the sort. Nearer the start that costs less than the second statement.
        constexpr qint64 kKeyedFrom = 20000;
        bool keyed = false;
        if (offset >= kKeyedFrom) {
            q.SetSQL(QStringLiteral("SELECT %1 FROM (%2) AS wexo_page ORDER BY %1 ASC LIMIT 1 OFFSET %3")
                         .arg(col, sql)
                         .arg(offset));
            q.SetParams(base);
            if (!q.Open()) {
                q.SetSQL(sql);
                q.SetParams(base);
                return false;
            }
            if (!q.rows_.empty()) {
                const TDBParam opening{QStringLiteral("wexo_key"), q.rows_.front().front()};
                ok = runPage(ge, QStringLiteral("ASC"), size + 1, 0, {opening});
                keyed = true;
            }
        }
        // near the start, or a page past the rows (they changed since they were counted)
        if (!keyed) ok = runPage(QString(), QStringLiteral("ASC"), size + 1, offset, {});
        hasEarlier = page > 1;
        break;
    }
    case ddLast: {
        page = std::max(1, p.PageCount);
        // Reads just the rows of the last page from the end: 250 rows at 100 a page give page 3
        // with 50 rows. No extra row is read, so the page number tells whether earlier pages
        // exist.
        const int onLast = p.RecordCount - (page - 1) * size;
        ok = runPage(QString(), QStringLiteral("DESC"), std::max(1, onLast), 0, {});
        reversed = true;
        hasEarlier = page > 1;
        hasLater = false;
        break;
    }
    case ddNew:
    case ddFirst:
    default:
        ok = runPage(QString(), QStringLiteral("ASC"), size + 1, 0, {});
        page = 1;
        break;
    }
    // leave the caller's statement in the query for the next move
    q.sql_ = sql;
    q.params_ = base;
    if (!ok) return false;

    auto& rows = q.rows_;
    if (int(rows.size()) > size) {
        // The extra row is last in the order read, so it must be cut before the rows are reversed
        // below; afterwards the wrong end would go.
        rows.resize(size_t(size));
        if (reversed) hasEarlier = true;
        else hasLater = true;
    } else if (reversed && dir == ddPrior) {
        // fewer rows than a page before the current one: this is the first page
        hasEarlier = false;
        page = 1;
    }
    if (reversed) std::reverse(rows.begin(), rows.end());
    // The rows were changed behind the query's back, so its cursor is set anew.
    q.cur_ = rows.empty() ? -1 : 0;

    const int ki = q.FieldIndex(col);
    if (ki < 0) {
        q.setError(QStringLiteral("分页查询的结果中没有关键字段“%1”").arg(col));
        return false;
    }
    if (rows.empty()) {
        // A count of 0 leaves page 0, which makes the next move start over as ddNew.
        p.CurrentPage = p.RecordCount == 0 ? 0 : page;
        p.FirstKey = kNoEarlierPageMark;
        p.LastKey = kNoLaterPageMark;
        return true;
    }
    p.PageFirstKey = rows.front()[size_t(ki)].toLongLong();
    p.PageLastKey = rows.back()[size_t(ki)].toLongLong();
    // FirstKey and LastKey double as flags: they hold a mark when no page lies that way.
    // PageFirstKey and PageLastKey keep the real edge keys regardless.
    p.FirstKey = hasEarlier ? p.PageFirstKey : kNoEarlierPageMark;
    p.LastKey = hasLater ? p.PageLastKey : kNoLaterPageMark;
    p.CurrentPage = page;
    // Moving on can reach rows added since the count: if that said 3 pages and a fourth is found,
    // the total follows.
    if (p.PageCount < page) p.PageCount = page;
    p.Direction = dir;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Catalog

bool TableIsExist(const QString& table, TDBConnection* con) {
    RunResult r;
    QString err;
    // Views count as tables here. False also comes back when the lookup itself fails; the last
    // error is set in that case.
    if (!dorneth::select(con,
                         QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') "
                                        "AND name = ? COLLATE NOCASE"),
                         {TDBParam{QString(), table.trimmed()}}, r, err)) {
        dorneth::setLastError(err);
        return false;
    }
    return !r.rows.empty();
}

QStringList TableFields(const QString& table, TDBConnection* con) {
    RunResult r;
    QString err;
    QStringList out;
    if (!dorneth::select(con, QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"),
                         {TDBParam{QString(), table.trimmed()}}, r, err)) {
        dorneth::setLastError(err);
        // A failed lookup and an unknown table both give an empty list.
        return out;
    }
    for (const auto& row : r.rows) out << row.front().toString();
    return out;
}

bool FieldIsExist(const QString& table, const QString& field, TDBConnection* con) {
    const QStringList cols = TableFields(table, con);
    for (const QString& c : cols)
        if (c.compare(field.trimmed(), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Id counter

int DBNextTableId(const QString& table, const QString& agent, QString* err, TDBConnection* con) {
    QString e;
    auto fail = [&](const QString& m) {
        if (err) *err = m;
        dorneth::setLastError(m);
        return -1;
    };
    con = dorneth::resolve(con, e);
    if (!con) return fail(e);
    TDBTransaction tran(con);
    if (!tran.Started()) return fail(DBLastError());
    const TDBParams keys{TDBParam{QStringLiteral("t"), table}, TDBParam{QStringLiteral("a"), agent}};
    RunResult r;
    // Raising the number comes before reading it: the UPDATE takes SQLite's write lock, so no
    // other connection can draw the same number before the commit. A null counter counts as 0.
    if (!dorneth::run(con,
                      QStringLiteral("UPDATE SYS SET MaxID = COALESCE(MaxID, 0) + 1 "
                                     "WHERE TableName = :t AND kjywrbm = :a"),
                      keys, true, false, r, e))
        return fail(e);
    // No row changed means this pair of table and agent has no counter yet; it starts at 1.
    if (r.changes == 0 &&
        !dorneth::run(con,
                      QStringLiteral("INSERT INTO SYS (TableName, kjywrbm, MaxID) VALUES (:t, :a, 1)"),
                      keys, true, false, r, e))
        return fail(e);
    if (!dorneth::run(con,
                      QStringLiteral("SELECT MAX(MaxID) FROM SYS WHERE TableName = :t AND kjywrbm = :a"),
                      keys, true, true, r, e))
        return fail(e);
    // MAX() returns one row even when nothing matches, with null in it, so testing for an empty
    // result is not enough.
    if (r.rows.empty() || r.rows.front().front().isNull())
        return fail(QStringLiteral("读取 %1 的编号失败").arg(table));
    const qint64 id = r.rows.front().front().toLongLong();
    // The id is returned as an int, and -1 stands for failure, so the number must be positive and
    // fit 31 bits. The check precedes the commit.
    if (id <= 0 || id > 2147483647) return fail(QStringLiteral("%1 的编号超出范围").arg(table));
    if (!tran.Commit()) return fail(DBLastError());
    return int(id);
}

int GetTableMaxKeyID(const QString& table, const QString& agent) {
    // Not a plain read: each successful call draws a new number and advances the counter.
    return DBNextTableId(table, agent);
}

// ---------------------------------------------------------------------------------------------
// Configuration documents

bool GetConfigXML(const QString& typeId, const QString& agent, QString& xml) {
    xml.clear();
    auto fetch = [&](const QString& who, QString& out) {
        RunResult r;
        QString err;
        // The latest GXSJ wins, and the higher rowid among equal ones. Without a row, out stays as
        // the caller left it.
        if (!dorneth::select(nullptr,
                             QStringLiteral("SELECT XMLWJ FROM pzb WHERE LXID = :lx AND KJYWRBM = :a "
                                            "ORDER BY GXSJ DESC, _rowid_ DESC LIMIT 1"),
                             {TDBParam{QStringLiteral("lx"), typeId.trimmed()},
                              TDBParam{QStringLiteral("a"), who}},
                             r, err)) {
            dorneth::setLastError(err);
            return false;
        }
        if (!r.rows.empty()) {
            const QVariant& v = r.rows.front().front();
            out = v.typeId() == QMetaType::QByteArray ? dorneth::bytesToText(v.toByteArray())
                                                      : v.toString();
        }
        return true;
    };
    if (!fetch(agent.trimmed(), xml)) return false;
    // A missing or blank document falls back to the one kept under "999". If that was already
    // asked for, the same query isn't repeated.
    if (xml.trimmed().isEmpty() && agent.trimmed() != QLatin1String("999")) {
        // Drops a document of nothing but blanks, which would otherwise remain when the fallback
        // finds no row.
        xml.clear();
        if (!fetch(QStringLiteral("999"), xml)) return false;
    }
    if (xml.trimmed().isEmpty()) xml.clear();
    // True with an empty text means there is no document; false is returned for a failed query.
    return true;
}

QString GetConfigXML(const QString& typeId, const QString& agent) {
    QString xml;
    GetConfigXML(typeId, agent, xml);
    return xml;
}

// ---------------------------------------------------------------------------------------------
// Operation log

bool WriteSysLog(const QString& text) {
    QString err;
    // The number is drawn before the insert and isn't given back here if that fails, so the log
    // ids can have gaps.
    const int id = DBNextTableId(QStringLiteral("RZB"), gsCurrentEnterpriseId, &err);
    if (id < 0) return false;
    return dorneth::exec(nullptr,
                         QStringLiteral("INSERT INTO RZB (rzid, kjywrbm, yhm, czsj, cznr) "
                                        "VALUES (?, ?, ?, ?, ?)"),
                         {TDBParam{QString(), id}, TDBParam{QString(), gsCurrentEnterpriseId},
                          TDBParam{QString(), gsOperatorID},
                          TDBParam{QString(), DateTimeToIso(Now())}, TDBParam{QString(), text}},
                         err) ||
           (dorneth::setLastError(err), false);
}

// ---------------------------------------------------------------------------------------------
// Quoting

QString DBQuoted(const QString& text) {
    QString s = text;
    // Quotes are doubled: it's becomes 'it''s'.
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

QString DBLikeEscape(const QString& text) {
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        // 50%_a becomes 50\%\_a. SQLite has no default escape character, so the statement must add
        // ESCAPE '\' to the LIKE. Quotes are left as they are; bind the result or pass it through
        // DBQuoted().
        if (c == u'\\' || c == u'%' || c == u'_') out += u'\\';
        out += c;
    }
    return out;
}

QString SQLQuoteToStr(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // The percent sign is encoded too, so text that already contains "%27" survives the round
        // trip: it becomes "%2527" and is read back as "%27".
        if (c == u'%') out += QStringLiteral("%25");
        else if (c == u'\'') out += QStringLiteral("%27");
        else out += c;
    }
    return out;
}

QString StrToSQLQuote(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // Two more characters must follow, so a percent sign near the end is copied as it is.
        if (text.at(i) == u'%' && i + 2 < text.size()) {
            const QStringView code = QStringView(text).mid(i + 1, 2);
            if (code == u"25") {
                out += u'%';
                // Together with the loop's own step this passes the whole code. The decoded sign
                // isn't looked at again, so "%2527" gives "%27" and not a quote.
                i += 2;
                continue;
            }
            if (code == u"27") {
                out += u'\'';
                i += 2;
                continue;
            }
        }
        // Other sequences, such as "%41", are no codes here and stay unchanged.
        out += text.at(i);
    }
    return out;
}
