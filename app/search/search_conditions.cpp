/*
 * Turns the choices of the search window into the lines of a WHERE condition, and adds the
 * documents join when a document text is searched. BuildFullTextConditions goes through the
 * choices in a fixed order and hands those that count to one TConditionLines, which sets the " AND
 * " lines between them. The helpers before it write single conditions as text, with their values
 * quoted. No statement is run here.
 */
#include "app/search/search_conditions.h"

#include "app/sql/sql_values.h"
#include "engine/dataset/system/format_settings.h"
#include "rtl/base/exceptions.h"
#include "rtl/text/number_text.h"
#include "rtl/text/text_case.h"
#include "rtl/text/trim.h"
#include "rtl/time/date_time_text.h"

namespace app {
namespace {

// Remembers whether a condition has begun, so that callers need not know if theirs is the first:
// adding A and B gives the lines A, " AND ", B.
class TConditionLines {
public:
  // A condition, after " AND " when one came before.
  void Add(std::u16string line) {
    Separate();
    FLines.push_back(std::move(line));
  }
  // A line that continues the condition begun last.
  void Continue(std::u16string line) { FLines.push_back(std::move(line)); }
  void Separate() {
    if (FAny) FLines.push_back(u" AND ");
    FAny = true;
  }
  std::vector<std::u16string> Take() { return std::move(FLines); }

private:
  std::vector<std::u16string> FLines;
  bool FAny = false;
};

bool Given(const std::u16string& text) { return !rtl::Trim(text).empty(); }

// "(field LIKE '%text%' ESCAPE ...)": the text is matched literally, its
// "%" and "_" included.
std::u16string Like(std::u16string_view field, const std::u16string& text) {
  return u"(" + std::u16string(field) + u" LIKE " + LikePattern(text, true, true) + u")";
}

// Without regard to case: both sides in lower case.
std::u16string LowerLike(std::u16string_view field, const std::u16string& text) {
  return u"(LOWER(" + std::u16string(field) + u") LIKE " + LikePattern(rtl::WideLowerCase(text), true, true) + u")";
}

std::u16string_view Operator(int index) {
  // BuildFullTextConditions passes indexes above 0 only, so from there an index of 6 or more
  // raises.
  if (index < 0 || index >= int(kDateOperators.size()))
    throw rtl::Exception(u"List index out of bounds (" + rtl::IntToStr(index) + u")");
  return kDateOperators[size_t(index)];
}

std::u16string DateLine(int op, rtl::TDateTime date, std::u16string_view time) {
  const std::u16string text = rtl::DateToStr(date, adl::EngineFormatSettings()) + u" " + std::u16string(time);
  return u"(KL_Erfasst " + std::u16string(Operator(op)) + u" " + QuotedStr(text) + u")";
}

// An entry has three keyword fields, and a match in any of them counts.
std::u16string KeywordCondition(const std::u16string& key) {
  const std::u16string quoted = QuotedStr(key);
  return u"((SU_KEY1 = " + quoted + u") OR (SU_KEY2 = " + quoted + u") OR (SU_KEY3 = " + quoted + u"))";
}

}  // namespace

TFullTextConditions BuildFullTextConditions(const TFullTextSearch& search) {
  TConditionLines lines;
  if (Given(search.Name))
    lines.Add(LowerLike(u"KL_Name", search.Name));
  if (Given(search.Source)) lines.Add(Like(u"KL_Quelle", search.Source));
  if (Given(search.Content)) lines.Add(Like(u"KL_Inhalt", search.Content));
  if (Given(search.CatKey)) lines.Add(u"(CA_KEY = " + QuotedStr(search.CatKey) + u")");
  // The chosen keywords form one group: two keys give " (", the first condition, " OR ", the
  // second, ")". Without the brackets AND would bind tighter than OR.
  bool firstKeyword = true;
  for (const std::u16string& key : search.KeywordKeys) {
    if (key.empty()) continue;
    if (firstKeyword) {
      lines.Separate();
      lines.Continue(u" (");
      firstKeyword = false;
    } else {
      lines.Continue(u" OR ");
    }
    lines.Continue(KeywordCondition(key));
  }
  if (!firstKeyword) lines.Continue(u")");
  if (Given(search.Address)) lines.Add(Like(u"KL_Adresse", search.Address));
  if (Given(search.Mail)) lines.Add(Like(u"KL_EMail", search.Mail));
  if (Given(search.Web)) lines.Add(Like(u"KL_Inet", search.Web));
  // The second date counts only beside a first. With ">=" and "<=" the range runs from the start
  // of the first day to 23:59:59 of the last.
  if (search.Date1 > 0 && search.Operator1 > 0) {
    lines.Add(DateLine(search.Operator1, search.Date1, u"00:00:00"));
    if (search.Date2 > 0 && search.Operator2 > 0) lines.Add(DateLine(search.Operator2, search.Date2, u"23:59:59"));
  }
  // An entry whose count was never written has no documents either.
  if (search.Docs == dcWithDocs) lines.Add(u"(KL_DocCount > 0)");
  if (search.Docs == dcWithoutDocs) lines.Add(u"((KL_DocCount = 0) OR (KL_DocCount IS NULL))");
  const bool docName = Given(search.DocName);
  const bool docDesc = Given(search.DocDesc);
  if (docName) lines.Add(LowerLike(u"d.DO_Name", search.DocName));
  if (docDesc) lines.Add(LowerLike(u"d.DO_Desc", search.DocDesc));
  TFullTextConditions result;
  result.Lines = lines.Take();
  // The document conditions use the alias d, which this join defines; its k must come from the
  // caller's statement.
  if (docName || docDesc) result.DocJoin = kFullTextDocJoin;
  return result;
}

}  // namespace app
