// The random differential tester's cases: from a seed, 2-4 tables (integer
// and text columns, indexes unique or not, rows with NULLs and duplicates)
// and random statements over them in both dialects (sql_dialect.h), kept as
// a tree of pieces so that a failing case can be shrunk piece by piece.
#pragma once

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/sql_dialect.h"

namespace adl::test::random_sql {

using dialect::TBoth;

// One piece of a statement: its text in both dialects, where each '$' of a
// template stands for the next child. A list joins its children with
// Separator into the one '$' of its templates. The shrinker removes
// Removable pieces and list items, and tries each of Simpler in a piece's
// place.
struct TPiece {
  std::string Engine, SQLite;
  std::vector<TPiece> Kids;
  std::string Separator;
  bool Removable = false;
  std::vector<TPiece> Simpler;

  static TPiece Leaf(const std::string& both) { return {both, both, {}, {}, false, {}}; }
  static TPiece Leaf(const TBoth& text) { return {text.Engine, text.SQLite, {}, {}, false, {}}; }
  static TPiece Of(const std::string& engine, const std::string& sqlite, std::vector<TPiece> kids) {
    return {engine, sqlite, std::move(kids), {}, false, {}};
  }
  static TPiece Of(const std::string& both, std::vector<TPiece> kids) { return Of(both, both, std::move(kids)); }
  static TPiece List(const std::string& separator, std::vector<TPiece> kids) {
    return {"$", "$", std::move(kids), separator, false, {}};
  }
  TPiece Optional() && {
    Removable = true;
    return std::move(*this);
  }

  std::string Render(bool sqlite) const {
    const std::string& pattern = sqlite ? SQLite : Engine;
    if (!Separator.empty()) {
      std::string joined;
      for (std::size_t i = 0; i < Kids.size(); ++i) joined += (i > 0 ? Separator : "") + Kids[i].Render(sqlite);
      std::string text = pattern;
      const std::size_t at = text.find('$');
      return at == std::string::npos ? text : text.replace(at, 1, joined);
    }
    std::string text;
    std::size_t kid = 0;
    for (char c : pattern) {
      if (c == '$' && kid < Kids.size())
        text += Kids[kid++].Render(sqlite);
      else
        text += c;
    }
    return text;
  }

  // Every tree one step simpler than this one.
  std::vector<TPiece> Variants() const {
    std::vector<TPiece> variants;
    if (Removable) variants.push_back(Leaf(""));
    for (const TPiece& simpler : Simpler) variants.push_back(simpler);
    if (!Separator.empty() && Kids.size() > 1)
      for (std::size_t i = 0; i < Kids.size(); ++i) {
        TPiece shorter = *this;
        shorter.Kids.erase(shorter.Kids.begin() + static_cast<std::ptrdiff_t>(i));
        variants.push_back(std::move(shorter));
      }
    for (std::size_t i = 0; i < Kids.size(); ++i)
      for (TPiece& kid : Kids[i].Variants()) {
        TPiece changed = *this;
        changed.Kids[i] = std::move(kid);
        variants.push_back(std::move(changed));
      }
    return variants;
  }
};

// A table's columns are id, k, n (integers) and s (text).
constexpr const char* ColumnNames[] = {"id", "k", "n", "s"};
constexpr int ColumnCount = 4;
inline bool IsTextColumn(int column) { return column == 3; }

using TValue = std::optional<std::string>;  // as SQL literal text; nullopt for NULL

struct TTable {
  std::string Name;
  std::vector<std::vector<TValue>> Rows;
  // Indexed columns (one each); the first may be unique (on id).
  std::vector<int> Indexes;
  bool UniqueId = false;

  // The column definitions of CREATE TABLE.
  static std::string Columns(bool sqlite) {
    const TBoth text = dialect::TextType(), integer = dialect::IntegerType();
    std::string columns;
    for (int c = 0; c < ColumnCount; ++c)
      columns += std::string(c > 0 ? ", " : "") + ColumnNames[c] + " " +
                 (IsTextColumn(c) ? (sqlite ? text.SQLite : text.Engine) : (sqlite ? integer.SQLite : integer.Engine));
    return columns;
  }

  std::vector<std::string> Script(bool sqlite) const {
    std::vector<std::string> script = {"CREATE TABLE " + Name + " (" + Columns(sqlite) + ")"};
    if (UniqueId) script.push_back("CREATE UNIQUE INDEX " + Name + "_u ON " + Name + " (id)");
    for (int column : Indexes)
      script.push_back("CREATE INDEX " + Name + "_" + ColumnNames[column] + " ON " + Name + " (" + ColumnNames[column] + ")");
    for (const auto& row : Rows) {
      std::string values;
      for (std::size_t c = 0; c < row.size(); ++c) values += (c > 0 ? ", " : "") + row[c].value_or("NULL");
      script.push_back("INSERT INTO " + Name + " VALUES (" + values + ")");
    }
    return script;
  }
};

// One case: the tables and one statement. A change (UPDATE or DELETE) is
// compared by its rows affected and the changed table's whole contents.
struct TCase {
  std::vector<TTable> Tables;
  TPiece Statement;
  int Top = -1, First = -1;  // TOP n, m of the outermost SELECT
  bool Ordered = false;      // its ORDER BY orders the rows totally
  std::string Changed;       // the table an UPDATE or DELETE changes

  // The statement in one dialect: the first "@TOP@" mark takes TOP, and
  // SQLite's LIMIT goes at the end.
  std::string Text(bool sqlite) const {
    std::string text = Statement.Render(sqlite);
    const TBoth top = dialect::Top(Top, First);
    const std::size_t at = text.find("@TOP@");
    if (at != std::string::npos) text.replace(at, 5, sqlite ? "" : top.Engine);
    return sqlite ? text + top.SQLite : text;
  }
};

// Texts of mixed case, digits, punctuation and letters outside ASCII (all
// of the engine's 8-bit code page, whose case mapping stays inside it).
const std::vector<const char*> Texts = {"ab", "Ab", "b",  "abc", "a_b", "B", "x y", "aB1",
                                        "AB-c", "Äb", "äB9", "ß",  "zz",  "Iz", "9a"};

class TCaseGenerator {
public:
  explicit TCaseGenerator(uint32_t seed) : FRandom(seed) {}

  std::vector<TTable> Tables() {
    std::vector<TTable> tables;
    for (int t = 0, count = 2 + Pick(3); t < count; ++t) {
      TTable table;
      table.Name = "t" + std::to_string(t + 1);
      table.UniqueId = Chance(40);
      for (int c = 1; c < ColumnCount; ++c)
        if (Chance(30)) table.Indexes.push_back(c);
      for (int r = 0, rows = Pick(9); r < rows; ++r) {
        std::vector<TValue> row = {std::to_string(r + 1)};
        row.push_back(Chance(15) ? TValue() : TValue(std::to_string(Pick(4))));
        row.push_back(Chance(15) ? TValue() : TValue(std::to_string(Pick(10) - 2)));
        row.push_back(Chance(15) ? TValue() : TValue("'" + std::string(Texts[Pick(Texts.size())]) + "'"));
        table.Rows.push_back(std::move(row));
      }
      // A duplicate of a whole row, id included, where id is not unique.
      if (!table.UniqueId && !table.Rows.empty() && Chance(50)) table.Rows.push_back(table.Rows[Pick(table.Rows.size())]);
      tables.push_back(std::move(table));
    }
    FTables = tables;
    return tables;
  }

  // A statement over the tables Tables() made last.
  TCase Next() {
    TCase c;
    c.Tables = FTables;
    FOrdered = false;
    FTop = FFirst = -1;
    switch (Pick(10)) {
      case 0:
        c.Statement = Grouped();
        break;
      case 1:
        c.Statement = SetOperation();
        break;
      case 2:
        c.Statement = Change(c.Changed);
        break;
      default:
        c.Statement = Select({}, 0, true);
    }
    c.Ordered = FOrdered;
    c.Top = FTop;
    c.First = FFirst;
    return c;
  }

private:
  // A name visible to an expression: the table's reference (alias or
  // name) and its table.
  struct TReference {
    std::string Name;
    const TTable* Table;
  };
  using TScope = std::vector<TReference>;

  int Pick(std::size_t n) { return static_cast<int>(FRandom() % static_cast<uint32_t>(n)); }
  bool Chance(int percent) { return Pick(100) < percent; }
  const TTable& AnyTable() { return FTables[Pick(FTables.size())]; }

  static std::string Column(const TReference& reference, int column, bool qualified) {
    return qualified ? reference.Name + "." + ColumnNames[column] : ColumnNames[column];
  }
  // A column of the scope's innermost references (local), or of any when
  // outer references may be used.
  std::string AnyColumn(const TScope& scope, std::size_t local, bool text, bool qualified) {
    const std::size_t from = Chance(25) ? 0 : scope.size() - local;
    const TReference& reference = scope[from + Pick(scope.size() - from)];
    const int column = text ? 3 : Pick(3);
    return Column(reference, column, qualified || &reference < &scope[scope.size() - local]);
  }

  // An integer expression: a column, a number, arithmetic, CASE, or a
  // scalar sub-query.
  TPiece Number(const TScope& scope, std::size_t local, bool qualified, int depth) {
    const int kind = depth > 0 ? Pick(10) : Pick(3);
    switch (kind) {
      case 0:
      case 1:
      case 2:
        return TPiece::Leaf(AnyColumn(scope, local, false, qualified));
      case 3:
        return TPiece::Leaf(std::to_string(Pick(7) - 1));
      case 4:
      case 5: {
        static const char* const Operators[] = {" + ", " - ", " * "};
        TPiece left = Number(scope, local, qualified, depth - 1), right = Number(scope, local, qualified, depth - 1);
        TPiece piece = TPiece::Of("($" + std::string(Operators[Pick(3)]) + "$)", {left, right});
        piece.Simpler = {left, right};
        return piece;
      }
      case 6:
      case 7: {
        TPiece then = Number(scope, local, qualified, depth - 1), otherwise = Number(scope, local, qualified, depth - 1);
        TPiece piece = TPiece::Of("CASE WHEN $ THEN $ ELSE $ END",
                                  {Condition(scope, local, qualified, depth - 1), then, otherwise});
        piece.Simpler = {then, otherwise};
        return piece;
      }
      default:
        return TPiece::Of("($)", {ScalarSubQuery(scope, depth - 1)});
    }
  }

  TPiece Text() { return TPiece::Leaf("'" + std::string(Texts[Pick(Texts.size())]) + "'"); }

  // A condition: an atom, or NOT, AND, OR over conditions.
  TPiece Condition(const TScope& scope, std::size_t local, bool qualified, int depth) {
    const int kind = depth > 0 ? Pick(16) : Pick(9);
    auto atom = [](const std::string& pattern, std::vector<TPiece> kids) {
      const TBoth both = dialect::Atom(pattern);
      return TPiece::Of(both.Engine, both.SQLite, std::move(kids));
    };
    auto negated = [](const std::string& engine, const std::string& positive, std::vector<TPiece> kids) {
      const TBoth both = dialect::NegatedAtom(engine, positive);
      return TPiece::Of(both.Engine, both.SQLite, std::move(kids));
    };
    static const char* const Comparisons[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
    const std::string op = Comparisons[Pick(6)];
    const bool negate = Chance(25);
    switch (kind) {
      case 0:
      case 1:
        return atom("$" + op + "$", {Number(scope, local, qualified, depth), Number(scope, local, qualified, 0)});
      case 2:
        return atom("$" + op + "$", {TPiece::Leaf(AnyColumn(scope, local, true, qualified)),
                                     Chance(70) ? Text() : TPiece::Leaf(AnyColumn(scope, local, true, qualified))});
      case 3: {
        std::vector<TPiece> kids = {Number(scope, local, qualified, 0), Number(scope, local, qualified, 1),
                                    Number(scope, local, qualified, 1)};
        return negate ? negated("$ NOT BETWEEN $ AND $", "$ BETWEEN $ AND $", std::move(kids))
                      : atom("$ BETWEEN $ AND $", std::move(kids));
      }
      case 4: {
        const bool text = Chance(40);
        std::vector<TPiece> items;
        for (int i = 0, n = 1 + Pick(4); i < n; ++i)
          items.push_back(text ? Text() : TPiece::Leaf(std::to_string(Pick(7) - 1)));
        std::vector<TPiece> kids = {TPiece::Leaf(AnyColumn(scope, local, text, qualified)), TPiece::List(", ", items)};
        return negate ? negated("$ NOT IN ($)", "$ IN ($)", std::move(kids)) : atom("$ IN ($)", std::move(kids));
      }
      case 5: {
        // The text as it is, or LOWER or UPPER of it, against patterns with
        // and without a literal start (which may bound an index's range).
        static const char* const Patterns[] = {
            "'a%'",  "'%b'",  "'_b'",   "'A%'",   "'%'",   "'%b%'",  "'a_b'", "'x y'", "'ab%'",  "'AB%'",
            "'aB%'", "'ab1%'", "'AB1%'", "'9%'",   "'z%'",  "'zz%'",  "'ab-%'", "'AB-%'", "'ä%'", "'ÄB%'",
            "'ß%'",  "'I%'",  "'iz%'",  "'abcdefghz%'", "'b'", "'a\\%%' ESCAPE '\\'", "'a\\_b' ESCAPE '\\'"};
        static const char* const Tested[] = {"$", "LOWER($)", "UPPER($)"};
        TPiece column = TPiece::Leaf(AnyColumn(scope, local, true, qualified));
        TPiece tested = TPiece::Of(Tested[Pick(3)], {column});
        tested.Simpler = {column};
        std::vector<TPiece> kids = {tested, TPiece::Leaf(Patterns[Pick(std::size(Patterns))])};
        return negate ? negated("$ NOT LIKE $", "$ LIKE $", std::move(kids)) : atom("$ LIKE $", std::move(kids));
      }
      case 6:
        return TPiece::Leaf(AnyColumn(scope, local, Chance(30), qualified) + (negate ? " IS NOT NULL" : " IS NULL"));
      case 7:
      case 8:
        if (depth <= 0) return atom("$" + op + "$", {Number(scope, local, qualified, 0), Number(scope, local, qualified, 0)});
        return SubQueryCondition(scope, local, qualified, depth - 1);
      case 9:
      case 10:
        return SubQueryCondition(scope, local, qualified, depth - 1);
      case 11: {
        TPiece inner = Condition(scope, local, qualified, depth - 1);
        TPiece piece = TPiece::Of("NOT ($)", {inner});
        piece.Simpler = {inner};
        return piece;
      }
      default: {
        TPiece left = Condition(scope, local, qualified, depth - 1), right = Condition(scope, local, qualified, depth - 1);
        TPiece piece = TPiece::Of(kind < 14 ? "($ AND $)" : "($ OR $)", {left, right});
        piece.Simpler = {left, right};
        return piece;
      }
    }
  }

  // A sub-query's FROM: one table, aliased when its name is already
  // visible (the outer query's own table seen again).
  TReference SubQueryTable(const TScope& scope) {
    const TTable& table = AnyTable();
    bool visible = false;
    for (const TReference& reference : scope) visible = visible || reference.Name == table.Name;
    const std::string name = visible || Chance(40) ? "q" + std::to_string(++FAliases) : table.Name;
    return {name, &table};
  }
  std::string FromText(const TReference& reference) {
    return reference.Name == reference.Table->Name ? reference.Name : reference.Table->Name + " " + reference.Name;
  }

  // IN, EXISTS or a comparison with a scalar sub-query; correlated through
  // the outer references when its WHERE names them.
  TPiece SubQueryCondition(const TScope& scope, std::size_t local, bool qualified, int depth) {
    TScope inner = scope;
    const TReference table = SubQueryTable(scope);
    inner.push_back(table);
    TPiece where = TPiece::Of(" WHERE $", {Condition(inner, 1, true, depth)}).Optional();
    const bool negate = Chance(30);
    switch (Pick(3)) {
      case 0: {
        TPiece select = TPiece::Of("SELECT $ FROM " + FromText(table) + "$", {Number(inner, 1, true, 0), where});
        std::vector<TPiece> kids = {Number(scope, local, qualified, 0), select};
        const TBoth both = negate ? dialect::NegatedAtom("$ NOT IN ($)", "$ IN ($)") : dialect::Atom("$ IN ($)");
        return TPiece::Of(both.Engine, both.SQLite, std::move(kids));
      }
      case 1: {
        TPiece select = TPiece::Of("SELECT * FROM " + FromText(table) + "$", {where});
        return TPiece::Of(negate ? "NOT EXISTS ($)" : "EXISTS ($)", {select});
      }
      default: {
        static const char* const Comparisons[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
        const TBoth both = dialect::Atom("$" + std::string(Comparisons[Pick(6)]) + "($)");
        return TPiece::Of(both.Engine, both.SQLite, {Number(scope, local, qualified, 0), ScalarSubQuery(scope, depth)});
      }
    }
  }

  // A sub-query giving one integer: an aggregate over a table.
  TPiece ScalarSubQuery(const TScope& scope, int depth) {
    TScope inner = scope;
    const TReference table = SubQueryTable(scope);
    inner.push_back(table);
    TPiece where = TPiece::Of(" WHERE $", {Condition(inner, 1, true, depth)}).Optional();
    return TPiece::Of("SELECT $ FROM " + FromText(table) + "$", {Aggregate(inner, 1, true, true), where});
  }

  // One aggregate over the local references; of integers only when numeric.
  TPiece Aggregate(const TScope& scope, std::size_t local, bool qualified, bool numeric = false) {
    TScope own(scope.end() - static_cast<std::ptrdiff_t>(local), scope.end());
    const bool distinct = Chance(20);
    const std::string d = distinct ? "DISTINCT " : "";
    const std::string x = AnyColumn(own, own.size(), false, qualified);
    switch (Pick(numeric ? 6 : 8)) {
      case 0:
        return TPiece::Leaf("COUNT(*)");
      case 1:
        return TPiece::Leaf("COUNT(" + d + x + ")");
      case 2:
        return TPiece::Leaf(dialect::Sum(x, distinct));
      case 3:
        return TPiece::Leaf(dialect::Avg(x, distinct));
      case 4:
        return TPiece::Leaf("MIN(" + x + ")");
      case 5:
        return TPiece::Leaf("MAX(" + x + ")");
      case 6:
        return TPiece::Leaf("MIN(" + AnyColumn(own, own.size(), true, qualified) + ")");
      default:
        return TPiece::Leaf("MAX(" + AnyColumn(own, own.size(), true, qualified) + ")");
    }
  }

  // A FROM clause of one to three references, joined by commas (an
  // equality then goes to WHERE), INNER or LEFT JOIN; a table may come
  // more than once, aliased.
  TPiece From(TScope& scope, std::vector<TPiece>& joinConditions) {
    const int count = 1 + Pick(3);
    std::vector<TPiece> parts;
    for (int i = 0; i < count; ++i) {
      const TTable& table = AnyTable();
      bool taken = false;
      for (const TReference& reference : scope) taken = taken || reference.Name == table.Name;
      const bool alias = taken || Chance(35);
      const TReference reference{alias ? "a" + std::to_string(++FAliases) : table.Name, &table};
      const std::string item = alias ? table.Name + " " + reference.Name : table.Name;
      if (i == 0) {
        parts.push_back(TPiece::Leaf(item));
      } else {
        const TReference& left = scope[scope.size() - 1 - Pick(i)];
        const int column = Pick(3);
        const std::string equality = Column(left, column, true) + " = " + Column(reference, Chance(70) ? column : Pick(3), true);
        const int kind = Pick(3);
        if (kind == 0) {
          parts.push_back(TPiece::Leaf(", " + item));
          if (Chance(80)) joinConditions.push_back(TPiece::Leaf(dialect::Atom(equality)));
        } else {
          TScope both = scope;
          both.push_back(reference);
          TPiece extra = TPiece::Of(" AND $", {Condition(both, both.size(), true, 0)}).Optional();
          if (Chance(50)) extra = TPiece::Leaf("");
          parts.push_back(TPiece::Of(std::string(kind == 1 ? " INNER JOIN " : " LEFT JOIN ") + item + " ON " + equality + "$",
                                     {extra}));
        }
      }
      scope.push_back(reference);
    }
    return TPiece::Of(std::string(count, '$'), parts);
  }

  // A SELECT over a FROM of its own: outer references of an enclosing
  // query in scope when it is a sub-query (not used here but by the
  // sub-query builders), DISTINCT, WHERE, and at the outermost level an
  // ORDER BY over every column with TOP.
  TPiece Select(const TScope& outer, int depth, bool outermost) {
    TScope scope = outer;
    std::vector<TPiece> joins;
    TPiece from = From(scope, joins);
    const std::size_t local = scope.size() - outer.size();
    const bool qualified = local > 1 || Chance(50);
    std::vector<TPiece> items;
    for (int i = 0, n = 1 + Pick(3); i < n; ++i)
      items.push_back(Chance(30) ? TPiece::Leaf(AnyColumn(scope, local, true, qualified)) : Number(scope, local, qualified, 1 + depth));
    std::vector<TPiece> conditions = joins;
    if (Chance(75)) conditions.push_back(Condition(scope, local, qualified, 2));
    TPiece where = conditions.empty() ? TPiece::Leaf("") : TPiece::Of(" WHERE $", {TPiece::List(" AND ", conditions)}).Optional();
    std::string head = "SELECT ";
    if (Chance(20)) head += "DISTINCT ";
    std::string tail;
    if (outermost && Chance(45)) {
      FOrdered = true;
      tail = " ORDER BY ";
      for (std::size_t i = 0; i < items.size(); ++i) tail += (i > 0 ? ", " : "") + std::to_string(i + 1) + (Chance(30) ? " DESC" : "");
      if (Chance(50)) {
        FTop = Pick(5);
        FFirst = Chance(40) ? 1 + Pick(4) : -1;
      }
    }
    return TPiece::Of(head + (outermost ? "@TOP@" : "") + "$ FROM $$" + tail,
                      {TPiece::List(", ", items), from, where});
  }

  // GROUP BY one or two columns with aggregates and HAVING.
  TPiece Grouped() {
    TScope scope;
    std::vector<TPiece> joins;
    TPiece from = From(scope, joins);
    const bool qualified = scope.size() > 1 || Chance(50);
    std::vector<TPiece> keys, items;
    for (int i = 0, n = 1 + Pick(2); i < n; ++i) keys.push_back(TPiece::Leaf(AnyColumn(scope, scope.size(), Chance(30), qualified)));
    items = keys;
    for (int i = 0, n = 1 + Pick(3); i < n; ++i) items.push_back(Aggregate(scope, scope.size(), qualified));
    std::vector<TPiece> conditions = joins;
    if (Chance(50)) conditions.push_back(Condition(scope, scope.size(), qualified, 1));
    TPiece where = conditions.empty() ? TPiece::Leaf("") : TPiece::Of(" WHERE $", {TPiece::List(" AND ", conditions)}).Optional();
    TPiece having = TPiece::Leaf("");
    if (Chance(40)) {
      static const char* const Comparisons[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
      const TBoth both = dialect::Atom("$" + std::string(Comparisons[Pick(6)]) + std::to_string(Pick(4)));
      having = TPiece::Of(" HAVING $", {TPiece::Of(both.Engine, both.SQLite, {Aggregate(scope, scope.size(), qualified, true)})}).Optional();
    }
    // The keys order the groups totally; the aggregates after them too.
    std::string tail;
    if (Chance(50)) {
      FOrdered = true;
      tail = " ORDER BY ";
      const std::size_t count = Chance(50) ? keys.size() : items.size();
      for (std::size_t i = 0; i < count; ++i) tail += (i > 0 ? ", " : "") + std::to_string(i + 1);
    }
    TPiece keyList = TPiece::List(", ", keys);
    return TPiece::Of("SELECT @TOP@$ FROM $$ GROUP BY $$" + tail, {TPiece::List(", ", items), from, where, keyList, having});
  }

  // Two or three SELECTs of an integer and a text joined by UNION [ALL],
  // EXCEPT or INTERSECT; INTERSECT binds tighter in the engine, as the
  // sub-query SQLite is given for it says.
  TPiece SetOperation() {
    auto term = [&]() {
      TScope scope;
      std::vector<TPiece> joins;
      TPiece from = From(scope, joins);
      const bool qualified = scope.size() > 1 || Chance(50);
      std::vector<TPiece> conditions = joins;
      if (Chance(60)) conditions.push_back(Condition(scope, scope.size(), qualified, 1));
        TPiece where = conditions.empty() ? TPiece::Leaf("") : TPiece::Of(" WHERE $", {TPiece::List(" AND ", conditions)}).Optional();
      return TPiece::Of("SELECT $, $ FROM $$", {Number(scope, scope.size(), qualified, 1),
                                                TPiece::Leaf(AnyColumn(scope, scope.size(), true, qualified)), from, where});
    };
    static const char* const Operators[] = {" UNION ", " UNION ALL ", " EXCEPT ", " INTERSECT "};
    const std::string op = Operators[Pick(4)];
    std::string tail;
    if (Chance(50)) {
      FOrdered = true;
      tail = " ORDER BY 1, 2";
    }
    if (Chance(25))
      return TPiece::Of("$" + op + "$ INTERSECT $" + tail, "$" + op + "SELECT * FROM ($ INTERSECT $)" + tail,
                        {term(), term(), term()});
    return TPiece::Of("$" + op + "$" + tail, {term(), term()});
  }

  // UPDATE or DELETE of one table with a WHERE that may hold sub-queries,
  // correlated through the table's name, and SET values that may too; the
  // sub-queries read the table as it was before the statement.
  TPiece Change(std::string& changed) {
    const TTable& table = AnyTable();
    changed = table.Name;
    const TBoth target = dialect::ChangedTable(table.Name);
    const std::string before = dialect::Before(table.Name, TTable::Columns(true));
    const TScope scope = {{table.Name, &table}};
    TPiece where = TPiece::Of(" WHERE $", {Condition(scope, 1, Chance(50), 2)}).Optional();
    if (Chance(40)) return TPiece::Of("DELETE FROM " + target.Engine + "$", before + "DELETE FROM " + target.SQLite + "$", {where});
    std::vector<TPiece> sets;
    if (Chance(70)) {
      // Besides any integer expression, an aggregate of the row's group,
      // which the rows changed before it would change.
      TPiece number = Number(scope, 1, true, 1);
      if (Chance(30)) {
        const TScope group = {{table.Name, &table}, {"x", &table}};
        number = TPiece::Of("(SELECT $ FROM " + table.Name + " x WHERE x.k = " + table.Name + ".k)",
                            {Aggregate(group, 1, true, true)});
      }
      const TBoth value = dialect::IntegerColumnValue("$");
      sets.push_back(TPiece::Of("n = " + value.Engine, "n = " + value.SQLite, {number}));
    }
    if (sets.empty() || Chance(40)) sets.push_back(TPiece::Of("s = $", {Chance(60) ? Text() : TPiece::Leaf("s")}));
    return TPiece::Of("UPDATE " + target.Engine + " SET $$", before + "UPDATE " + target.SQLite + " SET $$",
                      {TPiece::List(", ", sets), where});
  }
  std::mt19937 FRandom;
  std::vector<TTable> FTables;
  int FAliases = 0;
  bool FOrdered = false;
  int FTop = -1, FFirst = -1;
};

}  // namespace adl::test::random_sql
